// Ds64Chunk: the bytes the wave writer puts after the WAVE id of an RF64
// file, and the reader's check of a ds64 chunk it finds there. Everything is
// little-endian, like the rest of a RIFF file.
#include "core/model/ds64_chunk.h"

#include <algorithm>
#include <cstring>

#include "core/model/file_reader.h"
#include "core/model/wave_format.h"

std::string Ds64Chunk::Bytes() const {
  uint8_t bytes[8 + kBodySize];
  std::memcpy(bytes, "ds64", 4);
  WriteLE32(bytes + 4, kBodySize);
  WriteLE64(bytes + 8, riffSize);
  WriteLE64(bytes + 16, dataSize);
  WriteLE64(bytes + 24, sampleCount);
  WriteLE32(bytes + 32, 0);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

bool Ds64Chunk::Read(FileReader& file, uint64_t position, Ds64Chunk* chunk) {
  uint8_t header[8 + kBodySize];
  if (!file.Read(position, header, sizeof header) || std::memcmp(header, "ds64", 4) != 0) return false;
  const uint64_t size = ReadLE32(header + 4);
  if (size < kBodySize || size > file.Remaining(position + 8)) return false;
  Ds64Chunk read;
  read.riffSize = ReadLE64(header + 8);
  read.dataSize = ReadLE64(header + 16);
  read.sampleCount = ReadLE64(header + 24);
  if (read.riffSize == 0) return false;
  // The table may claim more entries than the chunk holds; take only those
  // that lie inside it.
  constexpr uint64_t kEntrySize = 12;
  const uint64_t entries = std::min<uint64_t>({ReadLE32(header + 32), (size - kBodySize) / kEntrySize,
                                               kMaximumTableEntries});
  for (uint64_t i = 0; i < entries; ++i) {
    uint8_t entry[kEntrySize];
    if (!file.Read(position + 8 + kBodySize + i * kEntrySize, entry, kEntrySize)) return false;
    TableEntry& into = read.table[read.tableEntries++];
    std::memcpy(into.id, entry, 4);
    into.size = ReadLE64(entry + 4);
  }
  *chunk = read;
  return true;
}

bool Ds64Chunk::SizeOf(const uint8_t* id, uint64_t* size) const {
  if (std::memcmp(id, "data", 4) == 0) {
    *size = dataSize;
    return true;
  }
  for (uint32_t i = 0; i < tableEntries; ++i) {
    if (std::memcmp(table[i].id, id, 4) == 0) {
      *size = table[i].size;
      return true;
    }
  }
  return false;
}
