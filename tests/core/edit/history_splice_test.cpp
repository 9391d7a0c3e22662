// What a byte edit's history row keeps: only the bytes it removed (never a
// copy of the layer), exchanged back and forth exactly by undo and redo,
// and a sound of hours past 2^31 and 2^32 bytes edited whole and in part.
#include <gtest/gtest.h>

#include <cstring>

#include "core/model/layer_mixer.h"
#include "edit_fixture.h"

namespace {

using namespace edit_test;

struct SpliceCase {
  const char* name;
  int64_t start, end;             // the selection in a layer of 40 bytes at 0
  std::vector<uint8_t> paste;     // pasted when not empty, else the edit below
  HistoryKind kind;               // kCut, kCrop or kPaste
  std::vector<uint8_t> after;     // the layer after the edit
  uint64_t kept;                  // what the row keeps after the edit
  uint64_t keptUndone;            // and after undo
};

void PrintTo(const SpliceCase& c, std::ostream* os) { *os << c.name; }

class HistorySpliceTest : public testing::TestWithParam<SpliceCase> {};

TEST_P(HistorySpliceTest, KeepsWhatTheEditRemovedAndExchangesItExactly) {
  const SpliceCase& c = GetParam();
  // Given a layer of 40 bytes with an envelope, and a selection
  EditDocument doc;
  CSoundLayer& layer = doc.AddLayer(40);
  layer.nodes = {{0.5, 0}, {0.0, 12}, {-0.5, 36}};
  Selection{c.start, c.end}.ApplyTo(doc.sound());
  // When the edit is made
  EditResult result = EditResult::kNothingToDo;
  if (c.kind == HistoryKind::kPaste) result = PasteBytes(doc.editor, c.paste);
  if (c.kind == HistoryKind::kCut) result = doc.editor.Cut(nullptr);
  if (c.kind == HistoryKind::kCrop) result = doc.editor.Crop();
  ASSERT_EQ(result, EditResult::kDone);
  // Then the layer is as the edit leaves it and its row keeps only what it
  // removed; undo gives back every byte and node, redo the edit again
  EXPECT_EQ(LayerBytes(layer), c.after);
  const CHistoryAction& action = *doc.editor.history().rows().back().action;
  EXPECT_EQ(action.kind(), c.kind);
  EXPECT_EQ(action.length(), c.kept);
  const std::vector<int64_t> nodesAfter = NodePositions(layer);
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(doc.editor.Undo(), EditResult::kDone);
    EXPECT_EQ(LayerBytes(layer), Bytes(0, 40));
    EXPECT_EQ(NodePositions(layer), (std::vector<int64_t>{0, 12, 36}));
    EXPECT_EQ(action.length(), c.keptUndone);
    ASSERT_EQ(doc.editor.Redo(), EditResult::kDone);
    EXPECT_EQ(LayerBytes(layer), c.after);
    EXPECT_EQ(NodePositions(layer), nodesAfter);
    EXPECT_EQ(action.length(), c.kept);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, HistorySpliceTest,
    testing::Values(
        SpliceCase{"CutInTheMiddle", 8, 16, {}, HistoryKind::kCut, Join({Bytes(0, 8), Bytes(16, 40)}), 8, 0},
        SpliceCase{"CutAtTheStart", 0, 4, {}, HistoryKind::kCut, Bytes(4, 40), 4, 0},
        SpliceCase{"CutToTheEnd", 36, 40, {}, HistoryKind::kCut, Bytes(0, 36), 4, 0},
        SpliceCase{"CutOfEverything", 0, 40, {}, HistoryKind::kCut, {}, 40, 0},
        SpliceCase{"CutOfNothing", 8, 8, {}, HistoryKind::kCut, Bytes(0, 40), 0, 0},
        SpliceCase{"PasteLongerThanTheSelection", 8, 12, Bytes(0, 8, 100), HistoryKind::kPaste,
                   Join({Bytes(0, 8), Bytes(0, 8, 100), Bytes(12, 40)}), 4, 8},
        SpliceCase{"PasteShorterThanTheSelection", 8, 24, Bytes(0, 4, 100), HistoryKind::kPaste,
                   Join({Bytes(0, 8), Bytes(0, 4, 100), Bytes(24, 40)}), 16, 4},
        SpliceCase{"PasteAtTheCursor", 20, 20, Bytes(0, 4, 100), HistoryKind::kPaste,
                   Join({Bytes(0, 20), Bytes(0, 4, 100), Bytes(20, 40)}), 0, 4},
        SpliceCase{"PasteOverEverything", 0, 40, Bytes(0, 4, 100), HistoryKind::kPaste, Bytes(0, 4, 100), 40, 4},
        SpliceCase{"CropInTheMiddle", 8, 16, {}, HistoryKind::kCrop, Bytes(8, 16), 32, 0},
        SpliceCase{"CropFromTheStart", 0, 12, {}, HistoryKind::kCrop, Bytes(0, 12), 28, 0},
        SpliceCase{"CropToTheEnd", 28, 40, {}, HistoryKind::kCrop, Bytes(28, 40), 28, 0}),
    [](const testing::TestParamInfo<SpliceCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Hours of sound

// A layer of `bytes` whose pages are taken only where written: the test
// writes a known frame at its start and at its end and never reads the rest.
CSoundLayer& AddUntouchedLayer(EditDocument& doc, uint64_t bytes) {
  SampleData data = AllocateSamples(bytes);
  EXPECT_NE(data, nullptr);
  return doc.sound().AppendLayer(std::string(), std::move(data), data == nullptr ? 0 : bytes);
}

void PutFrame(CSoundLayer& layer, uint64_t at, uint32_t value) { std::memcpy(layer.data() + at, &value, 4); }
uint32_t FrameAt(const CSoundLayer& layer, uint64_t at) {
  uint32_t value;
  std::memcpy(&value, layer.data() + at, 4);
  return value;
}

TEST(LongSound, SevenHoursAreSelectedWholeCutUndoneAndRedone) {
  // Given a 7-hour stereo layer (4,445,280,000 bytes, past 2^31 and 2^32)
  // with known frames at its start and its end, in a history that keeps its
  // entries in memory
  constexpr uint64_t kBytes = uint64_t{7} * 3600 * 176400;
  EditDocument doc(UINT64_MAX);
  CSoundLayer& layer = AddUntouchedLayer(doc, kBytes);
  ASSERT_EQ(layer.length(), kBytes);
  PutFrame(layer, 0, 0x11111111);
  PutFrame(layer, kBytes - 4, 0x22222222);
  PutFrame(layer, kBytes - 176400 - 4, 0x33333333);
  // When all of it is selected, the selection holds every byte
  ASSERT_EQ(doc.editor.SelectAll(), EditResult::kDone);
  EXPECT_EQ(Selection::Of(doc.sound()), (Selection{0, static_cast<int64_t>(kBytes)}));
  EXPECT_EQ(doc.sound().GetLength(), kBytes);
  // A cut of everything leaves an empty layer, undo and redo exchange it
  ASSERT_EQ(doc.editor.Cut(nullptr), EditResult::kDone);
  EXPECT_EQ(layer.length(), 0u);
  EXPECT_EQ(doc.editor.history().rows().back().action->length(), kBytes);
  ASSERT_EQ(doc.editor.Undo(), EditResult::kDone);
  ASSERT_EQ(layer.length(), kBytes);
  EXPECT_EQ(FrameAt(layer, kBytes - 4), 0x22222222u);
  ASSERT_EQ(doc.editor.Redo(), EditResult::kDone);
  EXPECT_EQ(layer.length(), 0u);
  ASSERT_EQ(doc.editor.Undo(), EditResult::kDone);
  // The last second cut: the frame before it becomes the last one, and the
  // row keeps that second only
  Selection{static_cast<int64_t>(kBytes - 176400), static_cast<int64_t>(kBytes)}.ApplyTo(doc.sound());
  ASSERT_EQ(doc.editor.Cut(nullptr), EditResult::kDone);
  ASSERT_EQ(layer.length(), kBytes - 176400);
  EXPECT_EQ(FrameAt(layer, kBytes - 176400 - 4), 0x33333333u);
  EXPECT_EQ(doc.editor.history().rows().back().action->length(), 176400u);
  EXPECT_EQ(Selection::Of(doc.sound()), Selection::Cursor(static_cast<int64_t>(kBytes - 176400)));
  ASSERT_EQ(doc.editor.Undo(), EditResult::kDone);
  ASSERT_EQ(layer.length(), kBytes);
  EXPECT_EQ(FrameAt(layer, kBytes - 4), 0x22222222u);
  EXPECT_EQ(FrameAt(layer, 0), 0x11111111u);
  ASSERT_EQ(doc.editor.Redo(), EditResult::kDone);
  EXPECT_EQ(layer.length(), kBytes - 176400);
}

TEST(LongSound, ALayerPlacedPastTwoAndFourGigabytesMixesAtItsPlace) {
  // Given short layers placed just past 2^31 and 2^32 bytes, with an
  // envelope that ramps over them
  for (const int64_t far : {(int64_t{1} << 31) + 400, (int64_t{1} << 32) + 400}) {
    EditDocument doc;
    CSoundLayer& layer = doc.AddLayer(8, far, 50);
    layer.nodes = {{1.0, 0}, {1.0, 8}};
    ASSERT_EQ(doc.sound().GetLength(), static_cast<uint64_t>(far) + 8);
    // When the values around it are mixed, as the mix-down and each playback
    // fill read them (the whole mix-down would take gigabytes)
    LayerMixer mixer(layer);
    int32_t sums[8] = {};
    mixer.AddTo(static_cast<uint64_t>(far - 8) / 2, sums, 8);
    // Then its bytes stand at its offset, silence before it
    std::vector<uint8_t> expected(8, 0);
    const std::vector<uint8_t> own = Bytes(0, 8, 50);
    expected.insert(expected.end(), own.begin(), own.end());
    std::vector<uint8_t> got;
    for (const int32_t sum : sums) {
      const auto value = static_cast<uint16_t>(static_cast<int16_t>(sum));
      got.push_back(static_cast<uint8_t>(value & 0xFF));
      got.push_back(static_cast<uint8_t>(value >> 8));
    }
    EXPECT_EQ(got, expected) << far;
  }
}

}  // namespace
