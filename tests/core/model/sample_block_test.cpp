// Sample blocks of each backing: usable over their whole length, zeros where
// mapped, 2 MiB-aligned when not on the heap, memory back to the system on
// release, contents kept across resizes (also when the pages must move or
// the block changes backing), no file left in the temporary folder, a full
// disk reported now rather than as SIGBUS later, and the file fallback under
// a real limit on the process's memory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "core/model/sample_block.h"
#include "test_support.h"

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kHugePage = 2 * kMiB;

// Forces every block to one backing (nothing: the rule) while it lives.
class ForcedBacking {
 public:
  explicit ForcedBacking(std::optional<SampleBacking> backing) { SetSampleBackingForTests(backing); }
  ~ForcedBacking() { SetSampleBackingForTests(std::nullopt); }
  ForcedBacking(const ForcedBacking&) = delete;
  ForcedBacking& operator=(const ForcedBacking&) = delete;
};

// Points TMPDIR somewhere while it lives.
class TemporaryFolderVariable {
 public:
  explicit TemporaryFolderVariable(const std::string& folder) {
    if (const char* old = std::getenv("TMPDIR")) m_old = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolderVariable() {
    if (m_old) {
      ::setenv("TMPDIR", m_old->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  TemporaryFolderVariable(const TemporaryFolderVariable&) = delete;
  TemporaryFolderVariable& operator=(const TemporaryFolderVariable&) = delete;

 private:
  std::optional<std::string> m_old;
};

const char* Name(SampleBacking backing) {
  switch (backing) {
    case SampleBacking::kHeap: return "Heap";
    case SampleBacking::kMapped: return "Mapped";
    case SampleBacking::kFile: return "File";
  }
  return "?";
}

uint64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

size_t OpenDescriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

size_t EntriesIn(const std::filesystem::path& folder) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

uint8_t PatternAt(uint64_t i, uint8_t seed) { return static_cast<uint8_t>((i * 131 + (i >> 12) + seed) & 0xFF); }

void WritePattern(uint8_t* p, uint64_t from, uint64_t to, uint8_t seed) {
  for (uint64_t i = from; i < to; ++i) p[i] = PatternAt(i, seed);
}

// The first byte in [0, n) that differs from the pattern, or n.
uint64_t FirstDifference(const uint8_t* p, uint64_t n, uint8_t seed) {
  for (uint64_t i = 0; i < n; ++i) {
    if (p[i] != PatternAt(i, seed)) return i;
  }
  return n;
}

bool IsAligned(const uint8_t* p) { return reinterpret_cast<uintptr_t>(p) % kHugePage == 0; }

bool AllZero(const uint8_t* p, uint64_t n) {
  return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

// ---------------------------------------------------------------------------

struct AllocationCase {
  SampleBacking backing;
  uint64_t bytes;
  const char* size;
};

class SampleBlockAllocationTest : public testing::TestWithParam<AllocationCase> {};

TEST_P(SampleBlockAllocationTest, GivesAWritableBlockOfItsBacking) {
  // Given a forced backing
  const AllocationCase& c = GetParam();
  ForcedBacking forced(c.backing);
  // When a block of the case's size is made
  SampleData block = AllocateSamples(c.bytes);
  // Then it is there, of that backing; mapped ones start on a huge page,
  // cover whole huge pages and read as zeros
  ASSERT_TRUE(block);
  ASSERT_EQ(BackingOf(block), c.backing);
  const uint64_t usable = std::max<uint64_t>(c.bytes, 1);
  if (c.backing != SampleBacking::kHeap) {
    EXPECT_TRUE(IsAligned(block.get()));
    EXPECT_GE(block.get_deleter().mapped, usable);
    EXPECT_EQ(block.get_deleter().mapped % kHugePage, 0u);
    EXPECT_TRUE(AllZero(block.get(), usable));
  }
  // and every byte of it keeps what is written
  WritePattern(block.get(), 0, usable, 3);
  EXPECT_EQ(FirstDifference(block.get(), usable, 3), usable);
}

std::vector<AllocationCase> AllocationCases() {
  const std::pair<uint64_t, const char*> sizes[] = {
      {0, "0"}, {1, "1"}, {1000, "1000"}, {3 * kMiB, "3MiB"}, {64 * kMiB, "64MiB"}};
  std::vector<AllocationCase> cases;
  for (SampleBacking backing : {SampleBacking::kHeap, SampleBacking::kMapped, SampleBacking::kFile}) {
    for (const auto& [bytes, size] : sizes) cases.push_back({backing, bytes, size});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EachBackingAndSize, SampleBlockAllocationTest, testing::ValuesIn(AllocationCases()),
                         [](const testing::TestParamInfo<AllocationCase>& info) {
                           return std::string(Name(info.param.backing)) + "_" + info.param.size;
                         });

TEST(SampleBlockTest, WithoutForcingTheRuleDecides) {
  if (std::getenv("WAVEDESK_SAMPLE_BACKING") != nullptr) GTEST_SKIP() << "WAVEDESK_SAMPLE_BACKING forces a backing";
  // Given this machine's memory, for sizes on both sides of the heap's limit
  for (uint64_t bytes : {uint64_t{0}, uint64_t{1000}, kHugePage - 1, kHugePage, 64 * kMiB}) {
    // When a block is made without forcing
    SampleData block = AllocateSamples(bytes);
    // Then it lives where the rule says, for the memory there is now
    ASSERT_TRUE(block) << bytes;
    EXPECT_EQ(BackingOf(block), ChooseBacking(bytes, ReadMemoryState()).first()) << bytes;
  }
}

TEST(SampleBlockTest, LengthsNoSystemCanGiveAreRefused) {
  ForcedBacking forced(SampleBacking::kMapped);
  EXPECT_FALSE(AllocateSamples(UINT64_MAX));
  EXPECT_FALSE(AllocateSamples(UINT64_MAX - kHugePage + 2));
}

// ---------------------------------------------------------------------------

class SampleBlockReleaseTest : public testing::TestWithParam<SampleBacking> {};

TEST_P(SampleBlockReleaseTest, ReleaseGivesTheMemoryBack) {
  // Given a 64 MiB block of the backing, every page of it touched
  ForcedBacking forced(GetParam());
  const uint64_t before = ResidentBytes();
  SampleData block = AllocateSamples(64 * kMiB);
  ASSERT_TRUE(block);
  std::memset(block.get(), 0x5A, 64 * kMiB);
  const uint64_t filled = ResidentBytes();
  ASSERT_GE(filled, before + 56 * kMiB);
  // When it is released
  block.reset();
  // Then the process no longer holds its pages (a sanitizer's shadow of
  // them, an eighth of their size, may stay)
  EXPECT_LE(ResidentBytes(), before + 16 * kMiB) << "before " << before << ", filled " << filled;
}

INSTANTIATE_TEST_SUITE_P(MappedBackings, SampleBlockReleaseTest,
                         testing::Values(SampleBacking::kMapped, SampleBacking::kFile),
                         [](const testing::TestParamInfo<SampleBacking>& info) { return Name(info.param); });

// ---------------------------------------------------------------------------

struct ResizeCase {
  const char* name;
  std::optional<SampleBacking> forced;  // nothing: the rule decides
  uint64_t fromBytes;
  uint64_t toBytes;
  // Where the block must end up; nothing: where the rule puts a new block of toBytes.
  std::optional<SampleBacking> after;
};

class SampleBlockResizeTest : public testing::TestWithParam<ResizeCase> {};

TEST_P(SampleBlockResizeTest, KeepsTheContents) {
  const ResizeCase& c = GetParam();
  if (!c.forced && std::getenv("WAVEDESK_SAMPLE_BACKING") != nullptr) GTEST_SKIP() << "a backing is forced";
  // Given a block full of a pattern
  ForcedBacking forced(c.forced);
  SampleData block = AllocateSamples(c.fromBytes);
  ASSERT_TRUE(block);
  WritePattern(block.get(), 0, c.fromBytes, 9);
  // When it is resized
  ASSERT_TRUE(ResizeSamples(block, c.fromBytes, c.toBytes));
  // Then it lives where it should, still aligned when mapped, with the
  // bytes it kept unchanged and the rest of it writable
  ASSERT_TRUE(block);
  const SampleBacking expected = c.after ? *c.after : ChooseBacking(c.toBytes, ReadMemoryState()).first();
  EXPECT_EQ(BackingOf(block), expected);
  if (BackingOf(block) != SampleBacking::kHeap) {
    EXPECT_TRUE(IsAligned(block.get()));
    EXPECT_GE(block.get_deleter().mapped, c.toBytes);
  }
  const uint64_t kept = std::min(c.fromBytes, c.toBytes);
  EXPECT_EQ(FirstDifference(block.get(), kept, 9), kept);
  WritePattern(block.get(), kept, c.toBytes, 9);
  EXPECT_EQ(FirstDifference(block.get(), c.toBytes, 9), c.toBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SampleBlockResizeTest,
    testing::Values(
        ResizeCase{"MappedGrows", SampleBacking::kMapped, 3 * kMiB, 64 * kMiB, SampleBacking::kMapped},
        ResizeCase{"MappedShrinks", SampleBacking::kMapped, 64 * kMiB, 3 * kMiB, SampleBacking::kMapped},
        ResizeCase{"MappedWithinItsPages", SampleBacking::kMapped, 3 * kMiB + 5, 4 * kMiB - 1,
                   SampleBacking::kMapped},
        ResizeCase{"FileGrows", SampleBacking::kFile, 3 * kMiB, 64 * kMiB, SampleBacking::kFile},
        ResizeCase{"FileShrinks", SampleBacking::kFile, 64 * kMiB, 3 * kMiB, SampleBacking::kFile},
        ResizeCase{"FileShrinksToSmall", SampleBacking::kFile, 3 * kMiB, 1000, SampleBacking::kFile},
        ResizeCase{"HeapGrows", SampleBacking::kHeap, 1000, 3 * kMiB, SampleBacking::kHeap},
        // Across the heap's limit, both ways.
        ResizeCase{"SmallGrowsLarge", std::nullopt, 1000, 3 * kMiB, std::nullopt},
        ResizeCase{"LargeShrinksSmall", std::nullopt, 3 * kMiB, 1000, SampleBacking::kHeap},
        ResizeCase{"LargeShrinksToNothing", std::nullopt, 64 * kMiB, 0, SampleBacking::kHeap},
        ResizeCase{"LargeGrows", std::nullopt, 3 * kMiB, 64 * kMiB, std::nullopt},
        ResizeCase{"NothingGrows", std::nullopt, 0, 3 * kMiB, std::nullopt}),
    [](const testing::TestParamInfo<ResizeCase>& info) { return std::string(info.param.name); });

class SampleBlockMoveTest : public testing::TestWithParam<SampleBacking> {};

TEST_P(SampleBlockMoveTest, GrowingPastANeighbourMovesThePagesToAnAlignedPlace) {
  // Given a 4 MiB block with a page of something else right behind it
  ForcedBacking forced(GetParam());
  SampleData block = AllocateSamples(4 * kMiB);
  ASSERT_TRUE(block);
  WritePattern(block.get(), 0, 4 * kMiB, 21);
  uint8_t* const old = block.get();
  void* neighbour = ::mmap(old + block.get_deleter().mapped, 4096, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (neighbour == MAP_FAILED) GTEST_SKIP() << "the range behind the block is taken already";
  std::memset(neighbour, 0x77, 4096);
  // When it grows to 64 MiB
  ASSERT_TRUE(ResizeSamples(block, 4 * kMiB, 64 * kMiB));
  // Then it moved, aligned, with its bytes, and the neighbour is untouched
  EXPECT_NE(block.get(), old);
  EXPECT_TRUE(IsAligned(block.get()));
  EXPECT_EQ(BackingOf(block), GetParam());
  EXPECT_EQ(FirstDifference(block.get(), 4 * kMiB, 21), 4 * kMiB);
  WritePattern(block.get(), 4 * kMiB, 64 * kMiB, 21);
  EXPECT_EQ(FirstDifference(block.get(), 64 * kMiB, 21), 64 * kMiB);
  EXPECT_TRUE(std::all_of(static_cast<uint8_t*>(neighbour), static_cast<uint8_t*>(neighbour) + 4096,
                          [](uint8_t b) { return b == 0x77; }));
  ::munmap(neighbour, 4096);
}

TEST_P(SampleBlockMoveTest, AFailedResizeLeavesTheBlockAsItWas) {
  // Given a block full of a pattern
  ForcedBacking forced(GetParam());
  SampleData block = AllocateSamples(3 * kMiB);
  ASSERT_TRUE(block);
  WritePattern(block.get(), 0, 3 * kMiB, 4);
  uint8_t* const old = block.get();
  // When it is asked to grow beyond any machine
  EXPECT_FALSE(ResizeSamples(block, 3 * kMiB, uint64_t{1} << 60));
  // Then it is where it was, as it was
  EXPECT_EQ(block.get(), old);
  EXPECT_EQ(BackingOf(block), GetParam());
  EXPECT_EQ(FirstDifference(block.get(), 3 * kMiB, 4), 3 * kMiB);
}

INSTANTIATE_TEST_SUITE_P(MappedBackings, SampleBlockMoveTest,
                         testing::Values(SampleBacking::kMapped, SampleBacking::kFile),
                         [](const testing::TestParamInfo<SampleBacking>& info) { return Name(info.param); });

TEST(SampleBlockTest, ResizingANullBlockMakesOne) {
  SampleData block;
  ASSERT_TRUE(ResizeSamples(block, 0, 5000));
  ASSERT_TRUE(block);
  WritePattern(block.get(), 0, 5000, 1);
  EXPECT_EQ(FirstDifference(block.get(), 5000, 1), 5000u);
}

// ---------------------------------------------------------------------------

TEST(SampleBlockFileTest, LeavesNoFileAndNoDescriptorBehind) {
  // Given a temporary folder of its own
  test_support::TemporaryFolder folder;
  TemporaryFolderVariable tmpdir(folder.path().string());
  ForcedBacking forced(SampleBacking::kFile);
  const size_t descriptors = OpenDescriptors();
  {
    // When file-backed blocks are made and one of them grows
    SampleData block = AllocateSamples(3 * kMiB);
    SampleData other = AllocateSamples(1);
    ASSERT_TRUE(block);
    ASSERT_TRUE(other);
    ASSERT_TRUE(ResizeSamples(block, 3 * kMiB, 9 * kMiB));
    // Then their files live in that folder, with no name, and with their
    // disk space reserved rather than sparse
    struct stat file, place;
    ASSERT_EQ(::fstat(block.get_deleter().fd, &file), 0);
    ASSERT_EQ(::stat(folder.path().c_str(), &place), 0);
    EXPECT_EQ(file.st_dev, place.st_dev);
    EXPECT_EQ(file.st_nlink, 0u);
    EXPECT_EQ(static_cast<uint64_t>(file.st_size), 10 * kMiB);
    EXPECT_GE(static_cast<uint64_t>(file.st_blocks) * 512, 10 * kMiB);
    EXPECT_EQ(EntriesIn(folder.path()), 0u);
  }
  // and nothing remains of them once released
  EXPECT_EQ(EntriesIn(folder.path()), 0u);
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST(SampleBlockFileTest, AMissingTemporaryFolderGivesNoBlockNotACrash) {
  test_support::TemporaryFolder folder;
  TemporaryFolderVariable tmpdir((folder.path() / "gone").string());
  {
    ForcedBacking forced(SampleBacking::kFile);
    EXPECT_FALSE(AllocateSamples(3 * kMiB));
  }
  // Without forcing, a block that fits in memory does not need the folder.
  if (std::getenv("WAVEDESK_SAMPLE_BACKING") == nullptr) {
    EXPECT_TRUE(AllocateSamples(3 * kMiB));
  }
}

// The child's verdict: exit 0, or a message and exit 1.
[[noreturn]] void Verdict(bool ok, const char* message) {
  if (!ok) std::fprintf(stderr, "%s\n", message);
  std::fflush(stderr);
  ::_exit(ok ? 0 : 1);
}

// Runs `child` in a child process and gives its exit status (-1: it did not exit).
template <typename Child>
int StatusOfChild(Child child) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) child();
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

constexpr int kCannotMount = 2;

// On a real file system of 8 MiB mounted over the temporary folder (in a
// mount namespace of the child's own, so nothing outside sees it). A sparse
// file would be given there and raise SIGBUS at the first write past the
// free space; a reserved one fails at once.
[[noreturn]] void FileBlocksOnAFullDisk(const std::string& folder) {
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=8m") != 0) {
    ::_exit(kCannotMount);
  }
  SetSampleBackingForTests(SampleBacking::kFile);
  if (AllocateSamples(16 * kMiB)) Verdict(false, "a block larger than the free space was given");
  SampleData block = AllocateSamples(4 * kMiB);
  if (!block) Verdict(false, "a block within the free space was refused");
  WritePattern(block.get(), 0, 4 * kMiB, 5);
  uint8_t* const old = block.get();
  if (ResizeSamples(block, 4 * kMiB, 16 * kMiB)) Verdict(false, "a block grew beyond the free space");
  if (block.get() != old || FirstDifference(block.get(), 4 * kMiB, 5) != 4 * kMiB) {
    Verdict(false, "a failed growth changed the block");
  }
  struct stat file;
  if (::fstat(block.get_deleter().fd, &file) != 0 || static_cast<uint64_t>(file.st_size) != 4 * kMiB) {
    Verdict(false, "a failed growth left the file longer");
  }
  // The space the failed growth took is back: the same growth fits now
  // that another block is gone.
  block.reset();
  SampleData again = AllocateSamples(6 * kMiB);
  if (!again) Verdict(false, "the space of a released block did not come back");
  std::memset(again.get(), 1, 6 * kMiB);
  Verdict(true, "");
}

TEST(SampleBlockFileTest, AFullDiskGivesNoBlockNowRatherThanSIGBUSLater) {
  test_support::TemporaryFolder folder;
  TemporaryFolderVariable tmpdir(folder.path().string());
  const int status = StatusOfChild([&] { FileBlocksOnAFullDisk(folder.path().string()); });
  if (status == kCannotMount) GTEST_SKIP() << "this process may not mount a small file system";
  EXPECT_EQ(status, 0);
}

uint64_t DataBytesMapped() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmData:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

// RLIMIT_DATA counts the process's private writable memory (heap and
// anonymous mappings) but not shared file mappings: a real limit on memory
// that a file-backed block gets past, as it would past a cgroup's.
[[noreturn]] void BlocksUnderADataLimit() {
  const uint64_t room = 256 * kMiB;
  const uint64_t used = DataBytesMapped();
  if (used == 0) Verdict(false, "no VmData in /proc/self/status");
  struct rlimit limit = {used + room, used + room};
  if (::setrlimit(RLIMIT_DATA, &limit) != 0) Verdict(false, "setrlimit failed");
  {
    SetSampleBackingForTests(SampleBacking::kMapped);
    if (AllocateSamples(2 * room)) Verdict(false, "the limit does not hold for a mapping");
    SetSampleBackingForTests(std::nullopt);
  }
  SampleData block = AllocateSamples(2 * room);
  if (!block) Verdict(false, "no block past the limit");
  if (!IsFileBacked(block)) Verdict(false, "the block past the limit is not file-backed");
  block[0] = 1;
  block[2 * room - 1] = 2;
  if (block[0] != 1 || block[2 * room - 1] != 2) Verdict(false, "the block does not keep its bytes");
  Verdict(true, "");
}

TEST(SampleBlockFileTest, ABlockBeyondTheMemoryLimitGoesToAFile) {
  if (std::getenv("WAVEDESK_SAMPLE_BACKING") != nullptr) GTEST_SKIP() << "a backing is forced";
  test_support::TemporaryFolder folder;
  TemporaryFolderVariable tmpdir(folder.path().string());
  EXPECT_EQ(StatusOfChild(BlocksUnderADataLimit), 0);
}

// ---------------------------------------------------------------------------

TEST(SampleBlockOwnershipTest, APlainHeapBlockStaysOne) {
  SampleData block(new uint8_t[100]);
  EXPECT_EQ(BackingOf(block), SampleBacking::kHeap);
  block[99] = 1;
}

TEST(SampleBlockOwnershipTest, AHeapBlockPutInPlaceOfAMappedOneIsReleasedAsHeap) {
  ForcedBacking forced(SampleBacking::kMapped);
  // Given a mapped block replaced by reset with a heap block
  SampleData block = AllocateSamples(3 * kMiB);
  ASSERT_EQ(BackingOf(block), SampleBacking::kMapped);
  block.reset(new uint8_t[16]);
  // Then the heap block is taken for what it is (and released with delete[])
  EXPECT_EQ(BackingOf(block), SampleBacking::kHeap);
  block.reset();

  // Given a block moved away, then given a heap block
  SampleData moved = AllocateSamples(3 * kMiB);
  SampleData taker = std::move(moved);
  moved.reset(new uint8_t[16]);
  // Then the heap block is a heap block, and the moved block still mapped
  EXPECT_EQ(BackingOf(moved), SampleBacking::kHeap);
  EXPECT_EQ(BackingOf(taker), SampleBacking::kMapped);
  taker[3 * kMiB - 1] = 7;
}

TEST(SampleBlockOwnershipTest, AssigningOverAFileBackedBlockClosesItsFile) {
  test_support::TemporaryFolder folder;
  TemporaryFolderVariable tmpdir(folder.path().string());
  ForcedBacking forced(SampleBacking::kFile);
  const size_t descriptors = OpenDescriptors();
  SampleData block = AllocateSamples(3 * kMiB);
  block = AllocateSamples(5 * kMiB);
  ASSERT_TRUE(IsFileBacked(block));
  EXPECT_EQ(OpenDescriptors(), descriptors + 1);
  block = SampleData(new uint8_t[4]);
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

}  // namespace
