// The ds64 chunk of RF64 and BW64 wave files (EBU Tech 3306, ITU-R BS.2088).
// Past 4 GiB a wave file's 32-bit RIFF and data chunk sizes say 0xFFFFFFFF
// and the real sizes stand in this chunk, the first after the WAVE id: the
// RIFF size, the data size, the sample count a fact chunk cannot hold, and a
// table of the 64-bit sizes of any other chunk that outgrew 32 bits. The
// writer and the reader of wave files share its layout here.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class FileReader;

struct Ds64Chunk {
  // The body without table entries: three 64-bit sizes and the table length.
  static constexpr uint32_t kBodySize = 28;
  // No writer puts more than a few chunks in the table; entries beyond these
  // are not read, so that a damaged table length costs nothing.
  static constexpr uint32_t kMaximumTableEntries = 16;

  struct TableEntry {
    uint8_t id[4] = {};
    uint64_t size = 0;
  };

  uint64_t riffSize = 0;
  uint64_t dataSize = 0;
  uint64_t sampleCount = 0;
  std::array<TableEntry, kMaximumTableEntries> table{};
  uint32_t tableEntries = 0;

  // The whole chunk: id, size 28, the three sizes and an empty table.
  std::string Bytes() const;
  // Reads the chunk whose header starts at `position`. False when no ds64
  // chunk stands there, when it is shorter than 28 bytes or runs past the
  // end of the file, and when its RIFF size is 0: a writer that streamed
  // the file could not come back to fill it in, and then none of its sizes
  // says anything.
  static bool Read(FileReader& file, uint64_t position, Ds64Chunk* chunk);
  // The real size of the chunk named `id` whose 32-bit size says
  // 0xFFFFFFFF: the data size for "data", else the table's entry. False when
  // the table has none.
  bool SizeOf(const uint8_t* id, uint64_t* size) const;
};
