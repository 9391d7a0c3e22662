// How much memory the process may still take: what the kernel reports as
// available (MemAvailable in /proc/meminfo) and, when the process runs in a
// memory cgroup with a limit, the room left under the tightest limit on the
// way from its cgroup up to the root (cgroup v2's memory.max, or v1's
// memory.limit_in_bytes on machines that still mount the v1 memory
// controller). The sample allocator reads it to decide whether a large block
// may live in memory or goes to a file. It is a snapshot, read afresh each
// time: memory comes and goes while the editor runs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

struct MemoryState {
  // What could not be read, or a cgroup without a limit.
  static constexpr uint64_t kUnlimited = UINT64_MAX;
  // Bytes the kernel could hand out without swapping (page cache that can
  // be dropped counts as available).
  uint64_t available = kUnlimited;
  // Bytes left under the tightest cgroup limit: the limit minus what the
  // cgroup uses, not counting its inactive file cache (which the kernel
  // reclaims before it fails a charge).
  uint64_t cgroupRoom = kUnlimited;

  uint64_t Room() const { return std::min(available, cgroupRoom); }
};

// The state of the running process. Every path read (/proc/meminfo,
// /proc/self/cgroup, /proc/self/mountinfo and the cgroup folders these name)
// is prefixed by `root`, so that a test can hand in a made-up tree; the
// program passes nothing. Whatever cannot be read counts as unlimited.
MemoryState ReadMemoryState(const std::string& root = {}) noexcept;
