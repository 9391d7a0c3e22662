// Heap blocks, anonymous huge-page mappings and file-backed mappings, and
// moving a block between sizes (see the header for why there are three).
#include "core/model/sample_block.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

static_assert(sizeof(void*) == 8, "sample blocks take a 64-bit address space");

namespace {

// The size of a transparent huge page on x86-64 and of the usual arm64
// one; mapped blocks start on it and are whole multiples of it, so that
// every page of a block can be a huge one.
constexpr uint64_t kHugePage = uint64_t{2} << 20;
// Larger than any machine's memory plus disk: asking for more is a bad
// length, and keeps the rounding below from overflowing.
constexpr uint64_t kLargestBlock = uint64_t{1} << 52;

uint64_t MappedLength(uint64_t bytes) {
  return (std::max<uint64_t>(bytes, 1) + kHugePage - 1) / kHugePage * kHugePage;
}

// A private anonymous range of `length` bytes that starts on a huge-page
// boundary: map a huge page more than needed and cut off both ends.
uint8_t* MapAligned(uint64_t length, int protection) {
  const uint64_t span = length + kHugePage;
  void* raw = ::mmap(nullptr, span, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t base = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t start = (base + kHugePage - 1) & ~uintptr_t{kHugePage - 1};
  const uint64_t head = start - base;
  const uint64_t tail = span - head - length;
  if (head != 0) ::munmap(raw, head);
  if (tail != 0) ::munmap(reinterpret_cast<void*>(start + length), tail);
  return reinterpret_cast<uint8_t*>(start);
}

void AdviseHugePages(uint8_t* start, uint64_t length) {
  // Kernels without transparent huge pages say EINVAL; the block works the
  // same, only slower to fault in.
  (void)::madvise(start, length, MADV_HUGEPAGE);
}

// Gives the file blocks for [from, to) now, so that a full disk fails this
// call instead of raising SIGBUS at the first write into a hole. On ext4,
// XFS and btrfs this only marks extents (ext4: under 10 ms a GiB).
// A file system without fallocate gets a sparse file, and only a check that
// the free space is there now.
bool ReserveFile(int fd, uint64_t from, uint64_t to) {
  int result;
  do {
    result = ::fallocate(fd, 0, static_cast<off_t>(from), static_cast<off_t>(to - from));
  } while (result != 0 && errno == EINTR);
  if (result == 0) return true;
  if (errno != EOPNOTSUPP) return false;
  struct statvfs space;
  if (::fstatvfs(fd, &space) != 0 || uint64_t{space.f_bavail} * space.f_frsize < to - from) {
    errno = ENOSPC;
    return false;
  }
  return ::ftruncate(fd, static_cast<off_t>(to)) == 0;
}

// A new file in the temporary folder ($TMPDIR, else /tmp) that no name
// reaches: it disappears with the last descriptor or mapping of it, however
// the process ends.
int OpenUnlinkedFile() {
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || folder[0] == '\0') folder = "/tmp";
  int fd = ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  // File systems without O_TMPFILE: a named file, unlinked at once.
  char name[PATH_MAX];
  const int length = std::snprintf(name, sizeof name, "%s/wavedesk-samples-XXXXXX", folder);
  if (length < 0 || static_cast<size_t>(length) >= sizeof name) {
    errno = ENAMETOOLONG;
    return -1;
  }
  fd = ::mkostemp(name, O_CLOEXEC);
  if (fd >= 0) ::unlink(name);
  return fd;
}

SampleData AllocateHeap(uint64_t bytes) {
  return SampleData(new (std::nothrow) uint8_t[std::max<uint64_t>(bytes, 1)]);
}

SampleData AllocateMapped(uint64_t bytes) {
  const uint64_t length = MappedLength(bytes);
  uint8_t* start = MapAligned(length, PROT_READ | PROT_WRITE);
  if (start == nullptr) return SampleData();
  AdviseHugePages(start, length);
  return SampleData(start, SampleBlockRelease(start, length, -1));
}

SampleData AllocateFile(uint64_t bytes) {
  const uint64_t length = MappedLength(bytes);
  const int fd = OpenUnlinkedFile();
  if (fd < 0) return SampleData();
  // The file's pages are shared with nobody, but only a shared mapping
  // writes them back to the file instead of to swap.
  uint8_t* reserved = nullptr;
  if (ReserveFile(fd, 0, length)) reserved = MapAligned(length, PROT_NONE);
  if (reserved != nullptr &&
      ::mmap(reserved, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0) != MAP_FAILED) {
    return SampleData(reserved, SampleBlockRelease(reserved, length, fd));
  }
  const int error = errno;
  if (reserved != nullptr) ::munmap(reserved, length);
  ::close(fd);
  errno = error;
  return SampleData();
}

SampleData AllocateAs(SampleBacking backing, uint64_t bytes) {
  switch (backing) {
    case SampleBacking::kHeap: return AllocateHeap(bytes);
    case SampleBacking::kMapped: return AllocateMapped(bytes);
    case SampleBacking::kFile: return AllocateFile(bytes);
  }
  return SampleData();
}

SampleData AllocateByPlan(const BackingPlan& plan, uint64_t bytes) {
  for (uint8_t i = 0; i < plan.count; ++i) {
    if (SampleData block = AllocateAs(plan.order[i], bytes)) return block;
  }
  return SampleData();
}

// Moves the contents into a new block of `backing`; false leaves `block` as it was.
bool MoveInto(SampleBacking backing, SampleData& block, uint64_t keptBytes, uint64_t newBytes) {
  SampleData moved = AllocateAs(backing, newBytes);
  if (!moved) return false;
  std::memcpy(moved.get(), block.get(), keptBytes);
  block = std::move(moved);
  return true;
}

// Changes the length of a mapped or file-backed block in place, or moves
// its pages (not its bytes) to a new aligned range.
bool Remap(SampleData& block, uint64_t newBytes) {
  SampleBlockRelease& release = block.get_deleter();
  const uint64_t oldLength = release.mapped;
  const uint64_t newLength = MappedLength(newBytes);
  const bool file = release.fd >= 0;
  if (newLength == oldLength) return true;
  if (newLength < oldLength) {
    if (::munmap(block.get() + newLength, oldLength - newLength) != 0) return false;
    release.mapped = newLength;
    // The file's tail is no longer mapped; failing to cut it off costs disk
    // space until the block is freed, nothing else.
    if (file) (void)::ftruncate(release.fd, static_cast<off_t>(newLength));
    return true;
  }
  if (file && !ReserveFile(release.fd, oldLength, newLength)) {
    (void)::ftruncate(release.fd, static_cast<off_t>(oldLength));
    return false;
  }
  void* moved = ::mremap(block.get(), oldLength, newLength, 0);
  if (moved == MAP_FAILED) {
    // Something else follows the block: move it to a fresh aligned range.
    // MREMAP_FIXED replaces the reservation there.
    uint8_t* target = MapAligned(newLength, PROT_NONE);
    moved = target == nullptr ? MAP_FAILED
                              : ::mremap(block.get(), oldLength, newLength, MREMAP_MAYMOVE | MREMAP_FIXED, target);
    if (moved == MAP_FAILED) {
      if (target != nullptr) ::munmap(target, newLength);
      if (file) (void)::ftruncate(release.fd, static_cast<off_t>(oldLength));
      return false;
    }
  }
  uint8_t* start = static_cast<uint8_t*>(moved);
  if (!file) AdviseHugePages(start, newLength);
  // The old address is gone; hand the block over without releasing it.
  const int fd = std::exchange(release.fd, -1);
  release.start = nullptr;
  release.mapped = 0;
  (void)block.release();
  block = SampleData(start, SampleBlockRelease(start, newLength, fd));
  return true;
}

}  // namespace

SampleBlockRelease::SampleBlockRelease(SampleBlockRelease&& other) noexcept
    : start(std::exchange(other.start, nullptr)),
      mapped(std::exchange(other.mapped, 0)),
      fd(std::exchange(other.fd, -1)) {}

SampleBlockRelease& SampleBlockRelease::operator=(SampleBlockRelease&& other) noexcept {
  // unique_ptr has released (or handed out) its block before it takes the
  // other's deleter, so there is nothing here to undo first.
  if (this != &other) {
    start = std::exchange(other.start, nullptr);
    mapped = std::exchange(other.mapped, 0);
    fd = std::exchange(other.fd, -1);
  }
  return *this;
}

void SampleBlockRelease::operator()(uint8_t* p) noexcept {
  if (Maps(p)) {
    ::munmap(p, mapped);
    if (fd >= 0) ::close(fd);
  } else {
    delete[] p;
  }
  start = nullptr;
  mapped = 0;
  fd = -1;
}

SampleData AllocateSamples(uint64_t bytes) noexcept {
  if (bytes > kLargestBlock) return SampleData();
  return AllocateByPlan(PlanBacking(bytes), bytes);
}

bool ResizeSamples(SampleData& block, uint64_t oldBytes, uint64_t newBytes) noexcept {
  if (newBytes > kLargestBlock) return false;
  if (!block) {
    SampleData fresh = AllocateSamples(newBytes);
    if (!fresh) return false;
    block = std::move(fresh);
    return true;
  }
  const SampleBacking backing = BackingOf(block);
  if (backing != SampleBacking::kHeap) oldBytes = std::min(oldBytes, block.get_deleter().mapped);
  const uint64_t kept = std::min(oldBytes, newBytes);
  const BackingPlan plan = PlanBacking(newBytes);
  if (backing == SampleBacking::kHeap) {
    // A heap block has no pages to move: its bytes go to the new block
    // (few, unless a caller not yet converted made it with new[]).
    for (uint8_t i = 0; i < plan.count; ++i) {
      if (MoveInto(plan.order[i], block, kept, newBytes)) return true;
    }
    return false;
  }
  // A block that became small goes to the heap rather than hold a whole
  // huge page (history entries can be many); if the heap cannot, shrinking
  // in place still works.
  if (plan.first() == SampleBacking::kHeap && MoveInto(SampleBacking::kHeap, block, kept, newBytes)) return true;
  // A mapped block that grows past what memory can take goes to a file, at
  // the cost of one copy. A file-backed block stays one even when memory
  // has become plentiful: moving many GiB back is a copy nobody asked for.
  if (backing == SampleBacking::kMapped && plan.first() == SampleBacking::kFile && newBytes > oldBytes &&
      MoveInto(SampleBacking::kFile, block, kept, newBytes)) {
    return true;
  }
  return Remap(block, newBytes);
}

SampleBacking BackingOf(const SampleData& block) {
  const SampleBlockRelease& release = block.get_deleter();
  if (!release.Maps(block.get())) return SampleBacking::kHeap;
  return release.fd >= 0 ? SampleBacking::kFile : SampleBacking::kMapped;
}
