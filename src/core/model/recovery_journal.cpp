// Writing, appending and replaying the journal (see the header).
#include "core/model/recovery_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "core/model/file_reader.h"
#include "core/model/sound.h"

namespace {

// ApplyJournal compares the whole header, magic included, with the one Header builds for the copy
// being loaded.
constexpr char kMagic[4] = {'T', 'V', 'J', '1'};
// Magic plus five 64-bit identity fields: 4 + 40 = 44 bytes.
constexpr size_t kHeaderSize = 4 + 5 * 8;
// Fixed part of a payload: layer, start, removed, inserted, node count.
constexpr size_t kPayloadHead = 4 + 3 * 8 + 4;
// A payload larger than this is not one we wrote (lengths are 32 bits).
constexpr uint64_t kLargestPayload = UINT32_MAX;

// CRC-32 with the reflected polynomial 0xEDB88320; passing an earlier result as crc continues the
// checksum, so AppendJournal covers head and inserted bytes as one payload without joining them.
uint32_t Crc32(const uint8_t* bytes, size_t n, uint32_t crc = 0) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Least significant byte first, the order Get64 and Get32 read.
void Put64(std::string& out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}
void Put32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}
uint64_t Get64(const uint8_t* p) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Loops because write may take fewer bytes than asked; calls are capped at 1 GiB, interrupted ones
// retried, and a zero-byte write fails rather than spinning.
bool WriteAll(int fd, const void* data, uint64_t n) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (n > 0) {
    const ssize_t written = ::write(fd, bytes, static_cast<size_t>(std::min<uint64_t>(n, 1u << 30)));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) return false;
    bytes += written;
    n -= static_cast<uint64_t>(written);
  }
  return true;
}

// Both StartJournal and ApplyJournal build it, so a copy differing in any identity field yields
// other bytes and its journal is ignored.
std::string Header(const CopyIdentity& copy) {
  std::string header(kMagic, sizeof kMagic);
  Put64(header, copy.device);
  Put64(header, copy.inode);
  Put64(header, copy.size);
  Put64(header, static_cast<uint64_t>(copy.seconds));
  Put64(header, static_cast<uint64_t>(copy.nanoseconds));
  return header;
}

// Applies one record to the sound; false when it does not fit.
bool ApplyRecord(CSound& sound, const uint8_t* payload, uint64_t size) {
  // Offsets: layer 0, start 4, removed 12, inserted 20, node count 28, then 16 bytes per node,
  // then inserted bytes; 2 nodes and 100 inserted bytes need exactly 32 + 32 + 100 = 164.
  if (size < kPayloadHead) return false;
  const uint32_t layerIndex = Get32(payload);
  const uint64_t start = Get64(payload + 4), removed = Get64(payload + 12), inserted = Get64(payload + 20);
  const uint32_t nodeCount = Get32(payload + 28);
  const uint64_t nodeBytes = uint64_t{nodeCount} * 16;
  if (size != kPayloadHead + nodeBytes + inserted || layerIndex >= sound.layers.size()) return false;
  CSoundLayer& layer = *sound.layers[layerIndex];
  const uint64_t length = layer.length();
  // Compared as removed > length - start so no sum can overflow.
  if (start > length || removed > length - start) return false;
  const uint64_t newLength = length - removed + inserted;
  SampleData block = layer.TakeData();
  // Grows before the tail moves so it has room; on failure the layer gets its data back unchanged
  // and replay stops.
  if (newLength > length && !ResizeSamples(block, length, newLength)) {
    layer.SetData(std::move(block), length);
    return false;
  }
  uint8_t* bytes = block.get();
  // Example: length 1000, start 100, removed 50, inserted 20 moves the 850-byte tail from 150 to
  // 120; memmove since the ranges overlap; new length 970.
  if (inserted != removed) std::memmove(bytes + start + inserted, bytes + start + removed, length - start - removed);
  if (inserted != 0) std::memcpy(bytes + start, payload + kPayloadHead + nodeBytes, inserted);
  if (newLength < length) (void)ResizeSamples(block, length, newLength);
  layer.SetData(std::move(block), newLength);
  // A record carries the whole envelope: it replaces the nodes rather than adding to them.
  layer.nodes.clear();
  for (uint32_t i = 0; i < nodeCount; ++i) {
    const uint8_t* node = payload + kPayloadHead + uint64_t{i} * 16;
    EnvelopeNode value;
    const uint64_t levelBits = Get64(node);
    std::memcpy(&value.level, &levelBits, sizeof value.level);
    value.position = static_cast<int64_t>(Get64(node + 8));
    layer.nodes.push_back(value);
  }
  layer.RebuildSnapshot();
  return true;
}

}  // namespace

// Nanoseconds are kept too, so a copy rewritten within one second still differs where the file
// system records finer times.
bool IdentifyCopy(const std::string& path, CopyIdentity* identity) {
  struct stat about {};
  if (::stat(path.c_str(), &about) != 0) return false;
  identity->device = static_cast<uint64_t>(about.st_dev);
  identity->inode = static_cast<uint64_t>(about.st_ino);
  identity->size = static_cast<uint64_t>(about.st_size);
  identity->seconds = static_cast<int64_t>(about.st_mtim.tv_sec);
  identity->nanoseconds = static_cast<int64_t>(about.st_mtim.tv_nsec);
  return true;
}

bool StartJournal(const std::string& journalPath, const CopyIdentity& copy) {
  const int fd = ::open(journalPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string header = Header(copy);
  // Synced before success is reported; on any failure the file is deleted, so no journal with a
  // partial header is left.
  bool ok = WriteAll(fd, header.data(), header.size()) && ::fdatasync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (!ok) ::unlink(journalPath.c_str());
  return ok;
}

bool AppendJournal(const std::string& journalPath, const std::vector<JournalSplice>& records) {
  const int fd = ::open(journalPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  for (const JournalSplice& record : records) {
    std::string head;
    Put32(head, static_cast<uint32_t>(record.layer));
    Put64(head, record.start);
    Put64(head, record.removed);
    Put64(head, record.insertedLength);
    Put32(head, static_cast<uint32_t>(record.nodes.size()));
    for (const EnvelopeNode& node : record.nodes) {
      uint64_t levelBits = 0;
      std::memcpy(&levelBits, &node.level, sizeof levelBits);
      Put64(head, levelBits);
      Put64(head, static_cast<uint64_t>(node.position));
    }
    const uint64_t payload = head.size() + record.insertedLength;
    // The length field is 32 bits; a larger record stops the append, after the records already
    // written.
    if (payload > kLargestPayload) {
      ok = false;
      break;
    }
    const auto* inserted = record.inserted.get();
    uint32_t crc = Crc32(reinterpret_cast<const uint8_t*>(head.data()), head.size());
    if (record.insertedLength != 0) crc = Crc32(inserted, record.insertedLength, crc);
    std::string length;
    Put32(length, static_cast<uint32_t>(payload));
    std::string tail;
    Put32(tail, crc);
    // On disk: length, head, inserted bytes, CRC; a crash part way leaves a record ApplyJournal
    // refuses by length or checksum.
    ok = WriteAll(fd, length.data(), length.size()) && WriteAll(fd, head.data(), head.size()) &&
         (record.insertedLength == 0 || WriteAll(fd, inserted, record.insertedLength)) &&
         WriteAll(fd, tail.data(), tail.size());
    if (!ok) break;
  }
  if (ok && ::fdatasync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  return ok;
}

size_t ApplyJournal(const std::string& journalPath, const CopyIdentity& copy, CSound& sound) {
  FileReader file;
  // Too short for a header, or a header naming another copy: nothing is applied.
  if (!file.Open(journalPath) || file.size() < kHeaderSize) return 0;
  std::string header(kHeaderSize, '\0');
  if (!file.Read(0, header.data(), header.size()) || header != Header(copy)) return 0;
  size_t applied = 0;
  uint64_t at = kHeaderSize;
  for (;;) {
    uint8_t lengthBytes[4];
    // Fewer than 8 bytes left cannot hold a length and a CRC.
    if (file.Remaining(at) < 8 || !file.Read(at, lengthBytes, 4)) break;
    const uint64_t payloadSize = Get32(lengthBytes);
    // A payload plus CRC that does not fit was cut short.
    if (file.Remaining(at + 4) < payloadSize + 4) break;
    SampleData payload = AllocateSamples(payloadSize);
    uint8_t crcBytes[4];
    // Any failure stops replay here; earlier records stay applied.
    if (payload == nullptr || !file.Read(at + 4, payload.get(), payloadSize) ||
        !file.Read(at + 4 + payloadSize, crcBytes, 4) || Crc32(payload.get(), payloadSize) != Get32(crcBytes) ||
        !ApplyRecord(sound, payload.get(), payloadSize)) {
      break;
    }
    ++applied;
    at += 4 + payloadSize + 4;
  }
  return applied;
}
