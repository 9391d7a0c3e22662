// What the ADPCM encoders' trellis search costs and what it buys: ten
// seconds of working-format tones (440 Hz + 3.1 kHz left, 660 Hz right)
// encoded to MS and IMA ADPCM at 44,100 Hz stereo with the search off and at
// several depths, timed against each other in the same run, and the
// signal-to-noise ratio of each result decoded back. Run:
// build/bench/adpcm_bench
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/model/codec_format.h"
#include "core/model/encode_stage.h"
#include "core/model/wave_converter.h"
#include "ratio_reporter.h"

namespace {

// Ten seconds of frames at the working rate; each frame holds two int16 samples, so the tone
// buffer holds 2 * kFrames values.
constexpr uint32_t kFrames = 10 * kWorkingSampleRate;

const std::vector<int16_t>& Tones() {
  // Built once on first call and shared by every encode and by the SNR reference, with left at
  // index 2i and right at 2i + 1. Peaks stay inside int16: the left mix reaches at most 0.5 + 0.2
  // = 0.7 of 32767, the right 0.4.
  static const std::vector<int16_t> samples = [] {
    std::vector<int16_t> s(2 * kFrames);
    for (uint32_t i = 0; i < kFrames; ++i) {
      const double t = i / static_cast<double>(kWorkingSampleRate);
      s[2 * i] = static_cast<int16_t>(32767 * (0.5 * std::sin(2 * M_PI * 440 * t) + 0.2 * std::sin(2 * M_PI * 3100 * t)));
      s[2 * i + 1] = static_cast<int16_t>(32767 * 0.4 * std::sin(2 * M_PI * 660 * t));
    }
    return s;
  }();
  return samples;
}

// Returns a default-constructed record when SuggestFormat cannot offer a stereo record at the
// working rate for this tag.
FormatRecord Target(uint16_t tag) {
  WaveFormat wanted;
  wanted.formatTag = tag;
  wanted.channels = 2;
  wanted.samplesPerSec = kWorkingSampleRate;
  FormatRecord record;
  if (SuggestFormat(wanted, &record) != ConvertResult::kOk) return {};
  return record;
}

// The encoded bytes, or nothing when the encoder failed.
SampleData Encode(const FormatRecord& target, int trellis, uint64_t* length) {
  // One Open, one Write of all interleaved frames as a single plane, then Finish; any failing step
  // yields null, and Take hands over the bytes and sets *length.
  EncodeStage sink;
  if (sink.Open(target, trellis) != ConvertResult::kOk) return nullptr;
  // The default stereo layout is filled here and released by the uninit call after Write.
  AVChannelLayout stereo{};
  av_channel_layout_default(&stereo, 2);
  const uint8_t* planes[1] = {reinterpret_cast<const uint8_t*>(Tones().data())};
  const ConvertResult written =
      sink.Write(planes, static_cast<int>(kFrames), AV_SAMPLE_FMT_S16, stereo, static_cast<int>(kWorkingSampleRate));
  av_channel_layout_uninit(&stereo);
  if (written != ConvertResult::kOk || sink.Finish() != ConvertResult::kOk) return nullptr;
  return sink.output().Take(length);
}

// Encodes the tones, decodes them back to the working format in place (Convert replaces data and
// length), and compares sample by sample. Noise energy one thousandth of the signal gives 10 *
// log10(1000) = 30 dB. Returns 0 on failure and 200 when decoding is exact, avoiding a division by
// zero.
double SignalToNoise(uint16_t tag, int trellis) {
  FormatRecord source = Target(tag);
  uint64_t length = 0;
  SampleData data = Encode(source, trellis, &length);
  if (!data) return 0;
  FormatRecord working = MakeFormatRecord(WorkingFormat());
  CWaveConverter decoder;
  if (decoder.Convert(source, working, &data, &length) != ConvertResult::kOk) return 0;
  const std::vector<int16_t>& reference = Tones();
  // length counts bytes, two per sample; the shorter of reference and decoded output bounds the
  // comparison.
  const size_t n = std::min<size_t>(reference.size(), length / 2);
  double signal = 0, noise = 0;
  for (size_t i = 0; i < n; ++i) {
    const double r = reference[i];
    const double d = r - static_cast<int16_t>(ReadLE16(data.get() + 2 * i));
    signal += r * r;
    noise += d * d;
  }
  return noise == 0 ? 200 : 10 * std::log10(signal / noise);
}

void EncodeBenchmark(benchmark::State& state, uint16_t tag) {
  // The target record is found once, outside the timed loop, so each iteration times Open, Write
  // and Finish only.
  const FormatRecord target = Target(tag);
  const int trellis = static_cast<int>(state.range(0));
  for (auto _ : state) {
    uint64_t length = 0;
    auto data = Encode(target, trellis, &length);
    if (!data) state.SkipWithError("encoder failed");
    benchmark::DoNotOptimize(data.get());
  }
  // One item per stereo frame, so items per second reads as frames encoded per second.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFrames));
}

void BM_EncodeMsAdpcm(benchmark::State& state) { EncodeBenchmark(state, kFormatMSADPCM); }
// DenseRange gives seven runs, BM_EncodeMsAdpcm/0 to /6, and main looks up those names when
// printing ratios.
BENCHMARK(BM_EncodeMsAdpcm)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_EncodeImaAdpcm(benchmark::State& state) { EncodeBenchmark(state, kFormatIMAADPCM); }
BENCHMARK(BM_EncodeImaAdpcm)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // CPU time: the encoder runs on one thread, and the machine is shared.
  RatioReporter reporter(RatioReporter::Clock::Cpu);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Each depth from 1 to 6 is reported as its time over the /0 run, where the search is off.
  for (const char* codec : {"BM_EncodeMsAdpcm", "BM_EncodeImaAdpcm"}) {
    for (int trellis = 1; trellis <= 6; ++trellis) {
      const std::string label = std::string(codec) + " trellis " + std::to_string(trellis) + " / off";
      reporter.PrintRatio(label.c_str(), std::string(codec) + "/" + std::to_string(trellis),
                          std::string(codec) + "/0");
    }
  }
  // The SNR lines come after all timing; each call encodes again, outside any benchmark.
  for (int trellis = 0; trellis <= 6; ++trellis) {
    std::printf("SNR with trellis %d: MS ADPCM %.2f dB, IMA ADPCM %.2f dB\n", trellis,
                SignalToNoise(kFormatMSADPCM, trellis), SignalToNoise(kFormatIMAADPCM, trellis));
  }
  std::printf("(the encoder uses trellis %d)\n", EncodeStage::kAdpcmTrellis);
  benchmark::Shutdown();
  return 0;
}
