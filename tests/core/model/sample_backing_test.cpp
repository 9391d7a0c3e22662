// The rule that puts a block on the heap, in memory or in a file, with
// made-up memory numbers: the boundaries of each choice and what is tried
// when the first choice cannot be had.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/model/sample_backing.h"

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kGiB = uint64_t{1} << 30;
constexpr uint64_t kUnlimited = MemoryState::kUnlimited;

std::string Describe(const BackingPlan& plan) {
  std::string text;
  for (uint8_t i = 0; i < plan.count; ++i) {
    if (!text.empty()) text += ",";
    switch (plan.order[i]) {
      case SampleBacking::kHeap: text += "heap"; break;
      case SampleBacking::kMapped: text += "mapped"; break;
      case SampleBacking::kFile: text += "file"; break;
    }
  }
  return text;
}

struct BackingCase {
  const char* name;
  uint64_t bytes;
  uint64_t available;
  uint64_t cgroupRoom;
  const char* plan;
};

class ChooseBackingTest : public testing::TestWithParam<BackingCase> {};

TEST_P(ChooseBackingTest, PicksTheBackingForTheSizeAndTheRoom) {
  const BackingCase& c = GetParam();
  MemoryState memory;
  memory.available = c.available;
  memory.cgroupRoom = c.cgroupRoom;
  EXPECT_EQ(Describe(ChooseBacking(c.bytes, memory)), c.plan);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChooseBackingTest,
    testing::Values(
        BackingCase{"Empty", 0, 16 * kGiB, kUnlimited, "heap,mapped,file"},
        BackingCase{"JustBelowAHugePage", 2 * kMiB - 1, 16 * kGiB, kUnlimited, "heap,mapped,file"},
        // Small blocks stay on the heap however short memory is: a file for
        // them would save nothing.
        BackingCase{"SmallWhenMemoryIsGone", 4096, 0, 0, "heap,mapped,file"},
        BackingCase{"OneHugePage", 2 * kMiB, 16 * kGiB, kUnlimited, "mapped,file"},
        BackingCase{"OneMinuteOfSound", 10584000, 16 * kGiB, kUnlimited, "mapped,file"},
        BackingCase{"HalfOfAvailable", 8 * kGiB, 16 * kGiB, kUnlimited, "mapped,file"},
        BackingCase{"JustOverHalfOfAvailable", 8 * kGiB + 1, 16 * kGiB, kUnlimited, "file,mapped"},
        BackingCase{"AllOfAvailable", 16 * kGiB, 16 * kGiB, kUnlimited, "file,mapped"},
        // More than memory holds: a full disk must not push it into memory.
        BackingCase{"MoreThanAvailable", 16 * kGiB + 1, 16 * kGiB, kUnlimited, "file"},
        BackingCase{"NothingAvailable", 2 * kMiB, 0, kUnlimited, "file"},
        // The cgroup's room counts when it is the tighter one, and only then.
        BackingCase{"TightCgroup", 600 * kMiB, 16 * kGiB, 1 * kGiB, "file,mapped"},
        BackingCase{"TightCgroupSmallBlock", 400 * kMiB, 16 * kGiB, 1 * kGiB, "mapped,file"},
        BackingCase{"LooseCgroup", 6 * kGiB, 16 * kGiB, 64 * kGiB, "mapped,file"},
        BackingCase{"OverTheCgroupLimit", 3 * kGiB, 16 * kGiB, 2 * kGiB, "file"},
        // A system that reports nothing is taken as having room.
        BackingCase{"NothingKnown", 100 * kGiB, kUnlimited, kUnlimited, "mapped,file"}),
    [](const testing::TestParamInfo<BackingCase>& info) { return std::string(info.param.name); });

TEST(ChooseBackingTest, ThresholdsAreTheCallersToChoose) {
  BackingThresholds thresholds;
  thresholds.smallestMapped = 64 * 1024;
  thresholds.fileAbovePercentOfRoom = 90;
  MemoryState memory;
  memory.available = 1 * kGiB;
  EXPECT_EQ(Describe(ChooseBacking(64 * 1024 - 1, memory, thresholds)), "heap,mapped,file");
  EXPECT_EQ(Describe(ChooseBacking(64 * 1024, memory, thresholds)), "mapped,file");
  EXPECT_EQ(Describe(ChooseBacking(900 * kMiB, memory, thresholds)), "mapped,file");
  EXPECT_EQ(Describe(ChooseBacking(950 * kMiB, memory, thresholds)), "file,mapped");
}

TEST(ParseSampleBackingTest, KnowsTheThreeNamesAndNothingElse) {
  EXPECT_EQ(ParseSampleBacking("heap"), SampleBacking::kHeap);
  EXPECT_EQ(ParseSampleBacking("mapped"), SampleBacking::kMapped);
  EXPECT_EQ(ParseSampleBacking("file"), SampleBacking::kFile);
  for (const char* other : {"", "File", "files", "auto", " file"}) {
    EXPECT_FALSE(ParseSampleBacking(other).has_value()) << '"' << other << '"';
  }
}

TEST(PlanBackingTest, AForcedBackingIsTheOnlyOneTried) {
  SetSampleBackingForTests(SampleBacking::kFile);
  EXPECT_EQ(Describe(PlanBacking(10)), "file");
  EXPECT_EQ(Describe(PlanBacking(64 * kMiB)), "file");
  SetSampleBackingForTests(std::nullopt);
  if (std::getenv("WAVEDESK_SAMPLE_BACKING") == nullptr) {
    EXPECT_EQ(Describe(PlanBacking(10)), "heap,mapped,file");
  }
}

}  // namespace
