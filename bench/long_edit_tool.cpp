// What editing an hours-long sound costs, against a memcpy of the whole
// sound in the same run: a Cut of one second from the middle, its Undo and
// Redo; then Select All, a Cut of everything and its Undo. Each is timed
// once (they change the sound), the memcpy as the best of three. Also the
// peak resident memory above what the process held before the sound.
//
//   long_edit_tool [--hours N]      (default 4)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/edit/document_editor.h"
#include "peak_memory.h"

namespace {

template <typename Work>
double Seconds(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  double hours = 4;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--hours") == 0 && i + 1 < argc) hours = std::atof(argv[++i]);
  }
  const uint64_t before = PeakResidentBytes();
  const uint64_t length =
      static_cast<uint64_t>(hours * 3600) * kWorkingBytesPerSecond / kWorkingBlockAlign * kWorkingBlockAlign;

  SettingsRecord settings;
  SoundDocument document(settings);
  DocumentEditor editor(document);
  SampleData data = AllocateSamples(length);
  SampleData copy = AllocateSamples(length);
  if (data == nullptr || copy == nullptr) {
    std::fprintf(stderr, "cannot allocate the sound\n");
    return 1;
  }
  // Every page touched, as a sound read from a file would be.
  for (uint64_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 7);
  std::memset(copy.get(), 0, length);
  double memcpySeconds = 1e30;
  for (int round = 0; round < 3; ++round)
    memcpySeconds = std::min(memcpySeconds, Seconds([&] { std::memcpy(copy.get(), data.get(), length); }));
  copy.reset();
  // The peak from here on leaves the memcpy's second block out ("5" resets
  // the high-water mark).
  std::ofstream("/proc/self/clear_refs") << "5";
  document.sound().AppendLayer("long", std::move(data), length);
  const uint64_t withSound = PeakResidentBytes();

  auto run = [&](const char* name, auto work) {
    const double seconds = Seconds(work);
    std::printf("%-22s %8.3f s  %6.2f x memcpy\n", name, seconds, seconds / memcpySeconds);
  };
  const auto middle = static_cast<int64_t>(length / 2 / kWorkingBlockAlign * kWorkingBlockAlign);
  bool ok = true;
  std::printf("sound %.0f MiB (%.1f h of stereo); memcpy of it %.3f s\n", static_cast<double>(length) / 1048576.0,
              hours, memcpySeconds);
  run("cut of one second", [&] {
    Selection{middle, middle + static_cast<int64_t>(kWorkingBytesPerSecond)}.ApplyTo(document.sound());
    ok = ok && editor.Cut(nullptr) == EditResult::kDone;
  });
  run("undo", [&] { ok = ok && editor.Undo() == EditResult::kDone; });
  run("redo", [&] { ok = ok && editor.Redo() == EditResult::kDone; });
  const uint64_t afterOneSecond = PeakResidentBytes();
  run("undo", [&] { ok = ok && editor.Undo() == EditResult::kDone; });
  run("select all", [&] { ok = ok && editor.SelectAll() == EditResult::kDone; });
  run("cut of everything", [&] { ok = ok && editor.Cut(nullptr) == EditResult::kDone; });
  run("undo", [&] { ok = ok && editor.Undo() == EditResult::kDone; });
  const uint64_t peak = PeakResidentBytes();
  if (!ok || document.sound().layers[0]->length() != length) {
    std::fprintf(stderr, "an edit failed\n");
    return 1;
  }
  const double sound = static_cast<double>(length);
  std::printf("peak with the sound = %.2f x the sound\n", static_cast<double>(withSound - before) / sound);
  std::printf("peak over the one-second edits = sound + %.1f MiB\n",
              static_cast<double>(afterOneSecond - before) / 1048576.0 - sound / 1048576.0);
  std::printf("peak over all = %.2f x the sound\n", static_cast<double>(peak - before) / sound);
  return 0;
}
