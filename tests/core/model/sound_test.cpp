// The sound object: its length, the active-layer rules, generated layers and
// the mix-down of all layers through their envelopes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/model/envelope_walker.h"
#include "core/model/layer_mixer.h"
#include "core/model/sound.h"

namespace {

// Settings with autoCreateEnvelope cleared, built once by the immediately invoked lambda and
// handed out by reference, so every CSound below is built from the same record and a layer's nodes
// are only those a test sets.
const SettingsRecord& NoEnvelope() {
  static const SettingsRecord settings = [] {
    SettingsRecord s;
    s.autoCreateEnvelope = 0;
    return s;
  }();
  return settings;
}

// Copies the 16-bit values byte for byte in host order into a block twice as long as the vector,
// the form AppendLayer takes.
SampleData Samples(const std::vector<int16_t>& values) {
  auto data = std::make_unique<uint8_t[]>(values.size() * 2);
  std::memcpy(data.get(), values.data(), values.size() * 2);
  return data;
}

// A layer of `values` at `offset`.
CSoundLayer& AddLayer(CSound& sound, const std::vector<int16_t>& values, int32_t offset = 0) {
  // AppendLayer is given a length in bytes, not samples, and offset is in bytes too, so an offset
  // of 8 places the layer four samples in.
  CSoundLayer& layer = sound.AppendLayer("", Samples(values), values.size() * 2);
  layer.offset = offset;
  return layer;
}

// A layer of `length` bytes (no samples needed) at `offset`.
void AddSpan(CSound& sound, int64_t offset, uint64_t length) {
  // With no sample block at all, only offset and length matter, which is all GetLength and the
  // selection rules read.
  sound.AppendLayer("", nullptr, length).offset = offset;
}

// The length is read before MixDown and halved into whole 16-bit values, so an odd final byte of
// the mix is dropped.
std::vector<int16_t> Mix(CSound& sound) {
  const uint64_t length = sound.GetLength();
  auto buffer = sound.MixDown();
  std::vector<int16_t> values(length / 2);
  std::memcpy(values.data(), buffer.get(), values.size() * 2);
  return values;
}

TEST(Sound, NewSoundIsEmptyWithEmptyTags) {
  CSound sound;
  EXPECT_EQ(sound.GetLength(), 0u);
  for (const std::string& tag : sound.tags) EXPECT_EQ(tag, "(empty)");
  EXPECT_FALSE(sound.SelectLayerFromSelection());
  EXPECT_EQ(sound.activeLayerIndex, 0);
  EXPECT_EQ(sound.workingFormat, WorkingFormat());
}

// Each pair is an offset and a length in bytes; the expected length is the largest offset plus
// length, e.g. {-100, 400} ends at 300, and {2000, 0xFFFFFFFF} ends at 0x1000007CF, past 32 bits.
struct LengthCase {
  const char* name;
  std::vector<std::pair<int64_t, uint64_t>> layers;  // offset, length
  uint64_t length;
};

class SoundLengthTest : public testing::TestWithParam<LengthCase> {};

TEST_P(SoundLengthTest, IsTheLargestLayerEnd) {
  CSound sound(NoEnvelope());
  for (auto [offset, length] : GetParam().layers) AddSpan(sound, offset, length);
  EXPECT_EQ(sound.GetLength(), GetParam().length);
}

INSTANTIATE_TEST_SUITE_P(
    Sound, SoundLengthTest,
    testing::Values(LengthCase{"OneLayer", {{0, 400}}, 400},
                    LengthCase{"OffsetCounts", {{0, 400}, {1000, 8}}, 1008},
                    LengthCase{"NegativeOffsetShortens", {{-100, 400}}, 300},
                    LengthCase{"BeyondThirtyTwoBits", {{2000, 0xFFFFFFFFull}}, 0x1000007CFull},
                    LengthCase{"PlacedBeyondThirtyTwoBits", {{0, 400}, {int64_t{5} << 32, 8}}, (uint64_t{5} << 32) + 8}),
    [](const testing::TestParamInfo<LengthCase>& info) { return info.param.name; });

struct SelectCase {
  const char* name;
  int32_t start, end;
  bool found;
  int32_t active;
};

class SelectLayerTest : public testing::TestWithParam<SelectCase> {};

// Selection ends are exclusive of a layer's end: for 600..1000 the first layer [0, 1000) fails
// because 1000 is its end, so the second [500, 3000) is chosen; for 100..2999 no layer holds both
// ends and the index falls back to 0.
TEST_P(SelectLayerTest, PicksTheFirstLayerHoldingTheSelection) {
  // Layers: [0, 1000), [500, 3000), [2000, 2400)
  CSound sound(NoEnvelope());
  AddSpan(sound, 0, 1000);
  AddSpan(sound, 500, 2500);
  AddSpan(sound, 2000, 400);
  sound.selectionStart = GetParam().start;
  sound.selectionEnd = GetParam().end;
  EXPECT_EQ(sound.SelectLayerFromSelection(), GetParam().found);
  EXPECT_EQ(sound.activeLayerIndex, GetParam().active);
}

INSTANTIATE_TEST_SUITE_P(
    Sound, SelectLayerTest,
    testing::Values(SelectCase{"CursorInFirst", 10, 10, true, 0},
                    SelectCase{"OverlapTakesFirstInListOrder", 600, 700, true, 0},
                    SelectCase{"EndEqualToLayerEndIsOutside", 600, 1000, true, 1},
                    SelectCase{"OnlySecondHoldsIt", 2100, 2300, true, 1},
                    SelectCase{"NoLayerFallsBackToZero", 100, 2999, false, 0},
                    SelectCase{"PastEverything", 5000, 5000, false, 0}),
    [](const testing::TestParamInfo<SelectCase>& info) { return info.param.name; });

// The single layer covers [100, 200): 150..200 is outside because 200 is the layer's end, and an
// active index past the layer list answers false rather than reading a missing layer.
TEST(Sound, SelectionInActiveLayerNeedsBothEndsInside) {
  CSound sound(NoEnvelope());
  AddSpan(sound, 100, 100);
  sound.activeLayerIndex = 0;
  const struct {
    int32_t start, end;
    bool inside;
  } cases[] = {{100, 100, true}, {150, 199, true}, {99, 150, false}, {150, 200, false}, {200, 200, false}};
  for (const auto& c : cases) {
    sound.selectionStart = c.start;
    sound.selectionEnd = c.end;
    EXPECT_EQ(sound.IsSelectionInActiveLayer(), c.inside) << c.start << ".." << c.end;
  }
  sound.activeLayerIndex = 5;  // no such layer
  EXPECT_FALSE(sound.IsSelectionInActiveLayer());
}

// A silence generator with default parameters yields one 160000-byte layer; layers are named by
// their number, and a negative length makes AddGeneratedLayer fail without appending anything.
TEST(Sound, CreateGeneratedMakesABlankWorkingFormatSound) {
  CSound sound;
  GeneratorParameters blank;
  blank.functionType = kGenerateSilence;
  ASSERT_TRUE(sound.CreateGenerated(blank));
  EXPECT_EQ(sound.path, "(no name)");
  EXPECT_STREQ(sound.riffId, "RIFF");
  EXPECT_STREQ(sound.waveId, "WAVE");
  EXPECT_EQ(sound.formatSize, 18u);
  EXPECT_EQ(sound.fileFormat, MakeFormatRecord(WorkingFormat()));
  ASSERT_EQ(sound.layers.size(), 1u);
  EXPECT_EQ(sound.layers[0]->name, "Layer 1");
  EXPECT_EQ(sound.layers[0]->length(), 160000u);
  EXPECT_EQ(sound.GetLength(), 160000u);
  ASSERT_TRUE(sound.AddGeneratedLayer(blank));
  EXPECT_EQ(sound.layers[1]->name, "Layer 2");
  GeneratorParameters negative;
  negative.length = -1;
  EXPECT_FALSE(sound.AddGeneratedLayer(negative));
  EXPECT_EQ(sound.layers.size(), 2u);
}

struct MixCase {
  const char* name;
  std::vector<std::pair<int32_t, std::vector<int16_t>>> layers;  // offset, samples
  std::vector<int16_t> mix;
};

class MixDownTest : public testing::TestWithParam<MixCase> {};

// Offsets are bytes, so in NegativeOffsetSkipsWhatFallsOutside the layer at -4 loses its first two
// samples and its 9 lands on sample 0, giving 1 + 9 = 10.
TEST_P(MixDownTest, SumsTheLayers) {
  CSound sound(NoEnvelope());
  for (const auto& [offset, values] : GetParam().layers) AddLayer(sound, values, offset);
  EXPECT_EQ(Mix(sound), GetParam().mix);
}

INSTANTIATE_TEST_SUITE_P(
    Sound, MixDownTest,
    testing::Values(
        MixCase{"SingleLayerIsACopy", {{0, {1, -2, 3, -4}}}, {1, -2, 3, -4}},
        MixCase{"OffsetPlacesTheLayer", {{0, {1, 1}}, {8, {5, 6}}}, {1, 1, 0, 0, 5, 6}},
        MixCase{"OverflowSaturatesHigh", {{0, {20000, 1}}, {0, {20000, 2}}}, {32767, 3}},
        MixCase{"OverflowSaturatesLow", {{0, {-20000}}, {0, {-20000}}}, {-32768}},
        MixCase{"NegativeOffsetSkipsWhatFallsOutside", {{0, {1, 1, 1, 1}}, {-4, {7, 8, 9}}}, {10, 1, 1, 1}},
        // The sum of all layers is clamped once, as the output mixer does:
        // the order of the layers never changes what is saved.
        MixCase{"LoudLayersCancelBeforeTheClamp", {{0, {30000}}, {0, {30000}}, {0, {-30000}}}, {30000}},
        MixCase{"CancellingLayerInTheMiddle", {{0, {30000}}, {0, {-30000}}, {0, {30000}}}, {30000}},
        MixCase{"CancellingLayerFirst", {{0, {-30000}}, {0, {30000}}, {0, {30000}}}, {30000}},
        MixCase{"OnlyTheWholeSumIsClamped",
                {{0, {-32768, 32767}}, {0, {-1, 1}}, {0, {1, -1}}}, {-32768, 32767}}),
    [](const testing::TestParamInfo<MixCase>& info) { return info.param.name; });

// A one-byte layer holds no whole sample, so it adds nothing, and the mix stays two samples long.
TEST(Sound, MixDownSkipsALayerShorterThanOneSample) {
  CSound sound(NoEnvelope());
  AddLayer(sound, {100, 100});
  auto odd = std::make_unique<uint8_t[]>(1);
  odd[0] = 0x7F;
  sound.AppendLayer("", std::move(odd), 1);
  EXPECT_EQ(Mix(sound), (std::vector<int16_t>{100, 100}));
}

// Values stay within -30000..29999; nodes start at -100, before the layer, and the last two share
// one position, so gain lookups cross every kind of node boundary.
TEST(Sound, MixDownAppliesTheEnvelopeAtEveryValue) {
  // Given a layer with an envelope of many nodes over its length
  CSound sound(NoEnvelope());
  std::vector<int16_t> values(20000);
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int16_t>((i * 7919) % 60000 - 30000);
  // An offset of 40 bytes puts the layer 20 samples in, which is why the mix has 20 more values
  // than the layer.
  CSoundLayer& layer = AddLayer(sound, values, 40);
  for (int i = 0; i < 30; ++i) layer.nodes.push_back({(i % 3) - 1.0, i * 1500 - 100});
  layer.nodes.push_back({0.25, 29 * 1500 - 100});  // two nodes at one position
  // When it is mixed down
  const std::vector<int16_t> mix = Mix(sound);
  // Then every value is trunc(GetGain(2j) × sample), placed after the offset.
  ASSERT_EQ(mix.size(), values.size() + 20);
  for (size_t j = 0; j < values.size(); ++j) {
    // GetGain takes a byte position within the layer, 2j for sample j, and the cast to int32
    // truncates toward zero, matching the mixer's rounding.
    const double expected = layer.GetGain(static_cast<uint32_t>(2 * j)) * values[j];
    ASSERT_EQ(mix[j + 20], static_cast<int16_t>(static_cast<int32_t>(expected))) << j;
  }
}

TEST(Sound, MixDownOfUnsortedNodesStillFollowsTheReference) {
  CSound sound(NoEnvelope());
  CSoundLayer& layer = AddLayer(sound, std::vector<int16_t>(1000, 10000));
  // EvaluateEnvelope over the list in its stored order is the reference, so the mixer must not
  // sort the nodes before use.
  layer.nodes = {{1.0, 800}, {-1.0, 0}, {0.0, 1200}};  // left unsorted by a shift
  const std::vector<int16_t> mix = Mix(sound);
  for (size_t j = 0; j < mix.size(); ++j) {
    const double gain = EvaluateEnvelope(layer.nodes, static_cast<uint32_t>(2 * j));
    ASSERT_EQ(mix[j], static_cast<int16_t>(static_cast<int32_t>(gain * 10000))) << j;
  }
}

TEST(Sound, MixDownOfEnvelopedLayersDoesNotDependOnTheirOrder) {
  // Given three loud layers with envelopes at different offsets, whose sum
  // goes past the 16-bit limits in places
  auto build = [](CSound& sound, const std::vector<int>& order) {
    // Each layer's index sets both its offset (1000 bytes per step) and its value pattern; the
    // shift and modulo keep every value within -30000..30000.
    for (int which : order) {
      std::vector<int16_t> values(6000);
      for (size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<int16_t>(((i * (2654435761u + 97u * which)) >> 7) % 60001 - 30000);
      }
      CSoundLayer& layer = AddLayer(sound, values, 1000 * which);
      layer.nodes = {{-0.2 * which, 0}, {1.0, 3000 + 2000 * which}, {0.3, 11000}};
    }
  };
  CSound forward(NoEnvelope()), backward(NoEnvelope());
  build(forward, {0, 1, 2});
  build(backward, {2, 1, 0});
  // When both orders are mixed down
  const std::vector<int16_t> a = Mix(forward), b = Mix(backward);
  // Then every value is the clamped sum of the layers' truncated values
  ASSERT_EQ(a, b);
  // The reference sum truncates each layer's scaled value to int32, adds across layers and clamps
  // only once, so the order of layers cannot change the result.
  for (size_t k = 0; k < a.size(); ++k) {
    int32_t sum = 0;
    for (const auto& layer : forward.layers) {
      // k is a sample index of the mix, and halving the byte offset turns it into the layer's own
      // sample index j; values outside the layer are skipped.
      const int64_t j = static_cast<int64_t>(k) - layer->offset / 2;
      if (j < 0 || j >= static_cast<int64_t>(layer->sampleCount())) continue;
      sum += static_cast<int32_t>(layer->GetGain(static_cast<uint32_t>(2 * j)) * layer->samples()[j]);
    }
    ASSERT_EQ(a[k], std::clamp(sum, -32768, 32767)) << k;
  }
}

// MixRuns is asked for values 1 to 4, the end index 5 being exclusive, and writes them from
// sums[0]; a rule whose end does not move past the position asked for would stall a loop that only
// advances to the rule's end, so each call must still take one value.
TEST(LayerMixer, EveryStepTakesAtLeastTheValueAtHand) {
  // Given gain rules that claim to end at or before the position asked for
  const std::vector<int16_t> data = {1000, 2000, 3000, 4000, 5000};
  struct Rule {
    const char* name;
    EnvelopeWalker::Segment segment;
  };
  EnvelopeWalker::Segment atStart, before, line;
  atStart.gain = 0.5;
  before.gain = 0.25;
  line.linear = true;
  line.level0 = 0.0;  // gain 0.5 at the node, slope 0
  for (const Rule& rule : {Rule{"EndsAtItsStart", atStart}, Rule{"EndsBeforeItsStart", before},
                           Rule{"LineEndingAtItsStart", line}}) {
    SCOPED_TRACE(rule.name);
    std::vector<int32_t> sums(data.size(), 0);
    int asked = 0;
    // When the loop mixes values 1 ... 4 through them
    LayerMixer::MixRuns(data.data(), 1, 5, sums.data(), [&](uint64_t p) {
      ++asked;
      EnvelopeWalker::Segment s = rule.segment;
      // Only the 0.25 rule ends one position before the one asked for; the others end exactly at
      // it.
      s.end = rule.segment.gain == 0.25 && p > 0 ? p - 1 : p;
      return s;
    });
    // Then it ends, one rule per value, each value scaled by its rule
    EXPECT_EQ(asked, 4);
    // The gain is 0.5 for the flat and linear rules and 0.25 for the one ending early, so each
    // value is divided by 2 or 4, e.g. 2000 / 4 = 500.
    const int32_t g = rule.segment.gain == 0.25 ? 4 : 2;
    EXPECT_EQ(sums, (std::vector<int32_t>{2000 / g, 3000 / g, 4000 / g, 5000 / g, 0}));
  }
}

}  // namespace
