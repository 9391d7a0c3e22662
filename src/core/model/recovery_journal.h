// The journal beside a crash-recovery copy: the byte edits (Cut, Paste,
// Crop, and their Undo and Redo) made since the copy was written, appended
// as they come, so that keeping a long sound's unsaved state costs what the
// edit changed instead of a new copy of the whole sound.
//
// A journal names the copy it belongs to (the copy file's device, inode,
// size and modification time): a copy written anew never takes an older
// copy's journal. Each record carries its length and a checksum, so that a
// record cut short by a crash ends the journal there.
//
//   "TVJ1", then the copy's identity: device, inode, size (64 bits each),
//   modification time (seconds and nanoseconds, 64 bits each);
//   then records: payload length (32 bits), payload, CRC-32 of the payload.
//   A payload: layer index (32), start, bytes removed, bytes inserted (64
//   each), node count (32), the nodes (level as a double, position as 64
//   bits), the inserted bytes. Little-endian throughout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/envelope_node.h"
#include "core/model/sample_block.h"

class CSound;

// One byte edit of a layer: at `start`, `removed` bytes gave way to the
// `insertedLength` bytes of `inserted`, and the layer's envelope became
// `nodes`.
struct JournalSplice {
  int32_t layer = 0;
  uint64_t start = 0;
  uint64_t removed = 0;
  SampleData inserted;
  uint64_t insertedLength = 0;
  std::vector<EnvelopeNode> nodes;
};

// What tells one copy file from another.
struct CopyIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  bool operator==(const CopyIdentity&) const = default;
};

// The identity of the file at `path`; false when it cannot be read.
bool IdentifyCopy(const std::string& path, CopyIdentity* identity);

// Starts the journal at `journalPath` over, empty, for the copy `copy`.
// False when it cannot be written (there is then no journal).
[[nodiscard]] bool StartJournal(const std::string& journalPath, const CopyIdentity& copy);

// Appends `records` and syncs them to the disk; false when any could not be
// written (what was written before stays readable).
[[nodiscard]] bool AppendJournal(const std::string& journalPath, const std::vector<JournalSplice>& records);

// Applies to `sound` (read from the copy `copy`) the records of the journal
// at `journalPath`, in order, up to the first that is cut short, damaged or
// does not fit the sound. Returns how many were applied: 0 also when there
// is no journal or it belongs to another copy.
size_t ApplyJournal(const std::string& journalPath, const CopyIdentity& copy, CSound& sound);
