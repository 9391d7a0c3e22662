// The backing rule and what may force it (see the header).
#include "core/model/sample_backing.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <initializer_list>

namespace {

BackingPlan Plan(std::initializer_list<SampleBacking> backings) {
  BackingPlan plan;
  for (SampleBacking backing : backings) plan.order[plan.count++] = backing;
  return plan;
}

// The backing a test forced, or kNotForced. Read by any thread that
// allocates; a test sets it between allocations.
constexpr int kNotForced = -1;
std::atomic<int> g_forcedForTests{kNotForced};

// The environment variable is read once: the environment of a running
// program does not change, and getenv would race with a setenv elsewhere.
std::optional<SampleBacking> ForcedByEnvironment() {
  static const std::optional<SampleBacking> forced = [] {
    const char* name = std::getenv("WAVEDESK_SAMPLE_BACKING");
    return name != nullptr ? ParseSampleBacking(name) : std::nullopt;
  }();
  return forced;
}

}  // namespace

BackingPlan ChooseBacking(uint64_t bytes, const MemoryState& memory, const BackingThresholds& thresholds) {
  if (bytes < thresholds.smallestMapped) {
    return Plan({SampleBacking::kHeap, SampleBacking::kMapped, SampleBacking::kFile});
  }
  const uint64_t room = memory.Room();
  // room * percent / 100 without overflow: room may be kUnlimited.
  const uint64_t percent = std::min<uint64_t>(thresholds.fileAbovePercentOfRoom, 100);
  const uint64_t share = room / 100 * percent + room % 100 * percent / 100;
  if (bytes > share) {
    if (bytes <= room) return Plan({SampleBacking::kFile, SampleBacking::kMapped});
    return Plan({SampleBacking::kFile});
  }
  return Plan({SampleBacking::kMapped, SampleBacking::kFile});
}

std::optional<SampleBacking> ParseSampleBacking(std::string_view name) {
  if (name == "heap") return SampleBacking::kHeap;
  if (name == "mapped") return SampleBacking::kMapped;
  if (name == "file") return SampleBacking::kFile;
  return std::nullopt;
}

BackingPlan PlanBacking(uint64_t bytes) noexcept {
  const int forced = g_forcedForTests.load(std::memory_order_relaxed);
  if (forced != kNotForced) return Plan({static_cast<SampleBacking>(forced)});
  if (const std::optional<SampleBacking> byEnvironment = ForcedByEnvironment()) return Plan({*byEnvironment});
  const BackingThresholds thresholds;
  return ChooseBacking(bytes, bytes < thresholds.smallestMapped ? MemoryState{} : ReadMemoryState(), thresholds);
}

void SetSampleBackingForTests(std::optional<SampleBacking> backing) {
  g_forcedForTests.store(backing ? static_cast<int>(*backing) : kNotForced, std::memory_order_relaxed);
}
