// The one allocator for sample blocks: a layer's samples, a mix-down, a clip,
// a history entry. Small blocks come from the heap. Large ones get an
// anonymous mapping of their own, 2 MiB-aligned and advised for transparent
// huge pages (faulting in 4 KiB pages one by one is what filling a fresh
// block costs most), which goes back to the system the moment the block is
// freed. A block too large for the memory the system reports lives in a
// shared mapping of an unlinked file in the temporary folder, so that a
// sound larger than memory still opens: the kernel pages it to and from
// that file. sample_backing.h holds the rule that picks one of the three.
//
// A block is a std::unique_ptr<uint8_t[], SampleBlockRelease>: .get(),
// reset(), moves and operator bool work as for the plain unique_ptr it
// replaces, and SampleData(new uint8_t[n]) is still a valid heap block.
#pragma once

#include <cstdint>
#include <memory>

#include "core/model/sample_backing.h"

// Releases a block made by AllocateSamples, or a plain new[] block. It
// records the mapping it must undo together with the block's address, and
// forgets it once used or moved away, so that a later reset(new uint8_t[n])
// on the same SampleData is released as the heap block it is.
struct SampleBlockRelease {
  uint8_t* start = nullptr;  // the mapped block this deleter undoes (null: none)
  uint64_t mapped = 0;       // bytes mapped at start
  int fd = -1;               // the unlinked file behind a file-backed block, else -1

  SampleBlockRelease() = default;
  SampleBlockRelease(uint8_t* mappedStart, uint64_t mappedBytes, int file) noexcept
      : start(mappedStart), mapped(mappedBytes), fd(file) {}
  // A plain std::unique_ptr<uint8_t[]> converts into a SampleData: its block
  // is a heap block.
  SampleBlockRelease(std::default_delete<uint8_t[]>) noexcept {}
  // The file descriptor is owned: a deleter moves, it is never copied.
  SampleBlockRelease(SampleBlockRelease&& other) noexcept;
  SampleBlockRelease& operator=(SampleBlockRelease&& other) noexcept;
  SampleBlockRelease(const SampleBlockRelease&) = delete;
  SampleBlockRelease& operator=(const SampleBlockRelease&) = delete;

  // Whether `p` is the mapped block recorded here (else it is a heap block).
  bool Maps(const uint8_t* p) const { return p != nullptr && p == start && mapped != 0; }
  void operator()(uint8_t* p) noexcept;
};

using SampleData = std::unique_ptr<uint8_t[], SampleBlockRelease>;

// A block of `bytes` (at least one byte is always given, so 0 yields a valid
// pointer), or null when neither memory nor the temporary folder can give
// it. Heap blocks hold whatever was there; mapped and file-backed ones read
// as zeros. Never throws.
[[nodiscard]] SampleData AllocateSamples(uint64_t bytes) noexcept;

// Grows or shrinks `block`, which holds `oldBytes`, to `newBytes`, keeping the
// first min(oldBytes, newBytes) bytes; the bytes past them are unspecified.
// False, and the block unchanged, when it cannot. A mapped block keeps its
// pages: mremap moves the page tables, not the bytes; a file-backed block
// first extends (and reserves) its file. A block that becomes small moves
// to the heap; a mapped block that grows past what memory can take moves to
// a file. A null block is taken as empty.
[[nodiscard]] bool ResizeSamples(SampleData& block, uint64_t oldBytes, uint64_t newBytes) noexcept;

// Where a block lives.
SampleBacking BackingOf(const SampleData& block);
inline bool IsFileBacked(const SampleData& block) { return BackingOf(block) == SampleBacking::kFile; }
