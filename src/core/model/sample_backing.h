// Where a sample block lives: on the heap, in an anonymous mapping of its
// own (2 MiB-aligned, huge pages), or in a shared mapping of an unlinked file
// in the temporary folder when memory is short. The rule that picks one for
// a size and a memory state is here and nowhere else, as a pure function the
// tests call with made-up numbers; the allocator (sample_block.h) asks
// PlanBacking, which adds what a user or a test forced.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/model/memory_state.h"

enum class SampleBacking : uint8_t {
  kHeap,    // new[]: small blocks
  kMapped,  // anonymous mapping, 2 MiB-aligned, advised for huge pages
  kFile,    // shared mapping of an unlinked file in the temporary folder
};

struct BackingThresholds {
  // Blocks below this come from the heap: a mapping of its own is rounded
  // up to a whole huge page, and the heap hands out small blocks faster.
  uint64_t smallestMapped = uint64_t{2} << 20;
  // A large block goes to a file when it would take more than this share
  // (in percent, at most 100) of the room the system reports: what remains
  // must still hold the other blocks, the copies an edit makes and the
  // program itself.
  uint64_t fileAbovePercentOfRoom = 50;
};

// The backings to try for one block, best first. A later one is tried only
// when an earlier one could not be had.
struct BackingPlan {
  std::array<SampleBacking, 3> order{};
  uint8_t count = 0;

  SampleBacking first() const { return order[0]; }
  bool operator==(const BackingPlan& other) const {
    for (uint8_t i = 0; i < count && i < other.count; ++i) {
      if (order[i] != other.order[i]) return false;
    }
    return count == other.count;
  }
};

// The rule:
// - below thresholds.smallestMapped: the heap, then a mapping, then a file;
// - larger than fileAbovePercentOfRoom of memory.Room(): a file, then a
//   mapping only if the block fits in the room at all (a disk that is full
//   must not push a block into memory the system does not have);
// - otherwise: a mapping, then a file.
BackingPlan ChooseBacking(uint64_t bytes, const MemoryState& memory, const BackingThresholds& thresholds = {});

// The backing forced by name ("heap", "mapped", "file"), as the environment
// variable WAVEDESK_SAMPLE_BACKING gives it; nothing for any other text.
std::optional<SampleBacking> ParseSampleBacking(std::string_view name);

// The plan for a block of `bytes` in this process: the one backing a test or
// WAVEDESK_SAMPLE_BACKING forced (then nothing else is tried), or else
// ChooseBacking with the memory state read now (only for blocks that are not
// small: those never need it).
BackingPlan PlanBacking(uint64_t bytes) noexcept;

// Forces every block from now on to `backing` (nothing: back to the rule and
// the environment variable). For tests; it wins over the variable.
void SetSampleBackingForTests(std::optional<SampleBacking> backing);
