// The memory state comes from kernel files in several layouts: cgroup v2 on
// its own, the hybrid layout with v1's memory controller (what this machine
// has), containers that see only their own sub-tree, limits set on a parent.
// Each case builds the files of one such system in a temporary folder and
// reads them through ReadMemoryState's root.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/model/memory_state.h"
#include "test_support.h"

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kUnlimited = MemoryState::kUnlimited;

const char* const kHybridMounts =
    "31 22 0:28 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "32 31 0:29 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
    "35 31 0:32 / /sys/fs/cgroup/memory rw,relatime shared:15 - cgroup cgroup rw,memory\n"
    "41 31 0:38 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
const char* const kUnifiedMounts =
    "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
    "30 22 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";

struct MemoryCase {
  const char* name;
  // Files of the made-up system, relative to its root.
  std::vector<std::pair<std::string, std::string>> files;
  uint64_t available;
  uint64_t cgroupRoom;
};

class MemoryStateTest : public testing::TestWithParam<MemoryCase> {};

TEST_P(MemoryStateTest, ReadsTheRoomTheSystemGives) {
  // Given the kernel files of one system
  const MemoryCase& c = GetParam();
  test_support::TemporaryFolder root;
  for (const auto& [path, text] : c.files) {
    const std::filesystem::path file = root.path() / path;
    std::filesystem::create_directories(file.parent_path());
    test_support::WriteFileBytes(file.string(), text);
  }
  // When the state is read from them
  const MemoryState state = ReadMemoryState(root.path().string());
  // Then the available memory and the cgroup's room are what they say
  EXPECT_EQ(state.available, c.available);
  EXPECT_EQ(state.cgroupRoom, c.cgroupRoom);
}

const std::string kMeminfo =
    "MemTotal:       24683676 kB\nMemFree:         1000000 kB\nMemAvailable:   20000000 kB\nBuffers:  10 kB\n";
constexpr uint64_t kMeminfoAvailable = uint64_t{20000000} * 1024;

INSTANTIATE_TEST_SUITE_P(
    Systems, MemoryStateTest,
    testing::Values(
        MemoryCase{"NoCgroupFiles", {{"proc/meminfo", kMeminfo}}, kMeminfoAvailable, kUnlimited},
        MemoryCase{"MeminfoWithoutMemAvailable",
                   {{"proc/meminfo", "MemTotal: 1000 kB\nMemFree: 500 kB\n"}},
                   kUnlimited,
                   kUnlimited},
        MemoryCase{"MeminfoGarbled",
                   {{"proc/meminfo", "MemAvailable: lots kB\n"}},
                   kUnlimited,
                   kUnlimited},
        MemoryCase{"MemAvailableNamePrefixIsNotIt",
                   {{"proc/meminfo", "MemAvailableSoon: 5 kB\nMemAvailable: 7 kB\n"}},
                   7 * 1024,
                   kUnlimited},
        // v2: limit 1 GiB, 600 MiB used of which 100 MiB is inactive cache.
        MemoryCase{"UnifiedWithLimit",
                   {{"proc/meminfo", kMeminfo},
                    {"proc/self/mountinfo", kUnifiedMounts},
                    {"proc/self/cgroup", "0::/user.slice/editor.scope\n"},
                    {"sys/fs/cgroup/user.slice/editor.scope/memory.max", "1073741824\n"},
                    {"sys/fs/cgroup/user.slice/editor.scope/memory.current", "629145600\n"},
                    {"sys/fs/cgroup/user.slice/editor.scope/memory.stat",
                     "anon 400000\nfile 300000\ninactive_file 104857600\nactive_file 1000\n"}},
                   kMeminfoAvailable,
                   1024 * kMiB - 500 * kMiB},
        MemoryCase{"UnifiedWithoutLimit",
                   {{"proc/meminfo", kMeminfo},
                    {"proc/self/mountinfo", kUnifiedMounts},
                    {"proc/self/cgroup", "0::/user.slice\n"},
                    {"sys/fs/cgroup/user.slice/memory.max", "max\n"},
                    {"sys/fs/cgroup/user.slice/memory.current", "629145600\n"}},
                   kMeminfoAvailable,
                   kUnlimited},
        // The leaf has no limit; its parent's is the one that holds.
        MemoryCase{"UnifiedLimitOnTheParent",
                   {{"proc/meminfo", kMeminfo},
                    {"proc/self/mountinfo", kUnifiedMounts},
                    {"proc/self/cgroup", "0::/work/editor\n"},
                    {"sys/fs/cgroup/work/editor/memory.max", "max\n"},
                    {"sys/fs/cgroup/work/editor/memory.current", "100\n"},
                    {"sys/fs/cgroup/work/memory.max", "536870912\n"},
                    {"sys/fs/cgroup/work/memory.current", "268435456\n"}},
                   kMeminfoAvailable,
                   256 * kMiB},
        MemoryCase{"UnifiedOverItsLimit",
                   {{"proc/meminfo", kMeminfo},
                    {"proc/self/mountinfo", kUnifiedMounts},
                    {"proc/self/cgroup", "0::/busy\n"},
                    {"sys/fs/cgroup/busy/memory.max", "1000\n"},
                    {"sys/fs/cgroup/busy/memory.current", "5000\n"}},
                   kMeminfoAvailable,
                   0},
        // A container without a cgroup namespace sees its own cgroup as the
        // root of the mount.
        MemoryCase{"ContainerSubtree",
                   {{"proc/meminfo", kMeminfo},
                    {"proc/self/mountinfo",
                     "30 22 0:26 /docker/abc /sys/fs/cgroup ro,nosuid - cgroup2 cgroup2 rw\n"},
                    {"proc/self/cgroup", "0::/docker/abc\n"},
                    {"sys/fs/cgroup/memory.max", "2147483648\n"},
                    {"sys/fs/cgroup/memory.current", "1073741824\n"}},
                   kMeminfoAvailable,
                   1024 * kMiB},
        MemoryCase{"MountPointWithASpace",
                   {{"proc/meminfo", kMeminfo},
                    {"proc/self/mountinfo", "30 22 0:26 / /cg\\040two rw - cgroup2 cgroup2 rw\n"},
                    {"proc/self/cgroup", "0::/a\n"},
                    {"cg two/a/memory.max", "3000\n"},
                    {"cg two/a/memory.current", "1000\n"}},
                   kMeminfoAvailable,
                   2000},
        // The hybrid layout: v2 mounted without the memory controller, v1's
        // memory controller with "no limit" written as a huge number.
        MemoryCase{"HybridWithoutLimit",
                   {{"proc/meminfo", kMeminfo},
                    {"proc/self/mountinfo", kHybridMounts},
                    {"proc/self/cgroup", "4:memory:/process_api/1f\n1:cpu:/\n0::/\n"},
                    {"sys/fs/cgroup/memory/process_api/1f/memory.limit_in_bytes", "9223372036854771712\n"},
                    {"sys/fs/cgroup/memory/process_api/1f/memory.usage_in_bytes", "59461632\n"}},
                   kMeminfoAvailable,
                   kUnlimited},
        MemoryCase{"HybridWithLimit",
                   {{"proc/meminfo", kMeminfo},
                    {"proc/self/mountinfo", kHybridMounts},
                    {"proc/self/cgroup", "4:memory:/process_api/1f\n0::/\n"},
                    {"sys/fs/cgroup/memory/process_api/1f/memory.limit_in_bytes", "2147483648\n"},
                    {"sys/fs/cgroup/memory/process_api/1f/memory.usage_in_bytes", "1610612736\n"},
                    {"sys/fs/cgroup/memory/process_api/1f/memory.stat",
                     "cache 1\ninactive_file 5\ntotal_inactive_file 536870912\n"}},
                   kMeminfoAvailable,
                   1024 * kMiB},
        // A path that does not start at the root is read where the mount is.
        MemoryCase{"RelativeCgroupPath",
                   {{"proc/meminfo", kMeminfo},
                    {"proc/self/mountinfo", kUnifiedMounts},
                    {"proc/self/cgroup", "0::odd\n"},
                    {"sys/fs/cgroup/oddmemory.max", "100\n"},
                    {"sys/fs/cgroup/memory.max", "3000\n"},
                    {"sys/fs/cgroup/memory.current", "1000\n"}},
                   kMeminfoAvailable,
                   2000},
        MemoryCase{"CgroupListedButNotMounted",
                   {{"proc/meminfo", kMeminfo},
                    {"proc/self/mountinfo", "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"},
                    {"proc/self/cgroup", "0::/user.slice\n"}},
                   kMeminfoAvailable,
                   kUnlimited}),
    [](const testing::TestParamInfo<MemoryCase>& info) { return std::string(info.param.name); });

TEST(MemoryStateRealTest, TheRunningSystemReportsSomeMemory) {
  // Given the machine the test runs on
  std::string meminfo = test_support::ReadFileBytes("/proc/meminfo");
  const size_t total = meminfo.find("MemTotal:");
  ASSERT_NE(total, std::string::npos);
  const uint64_t totalBytes = std::stoull(meminfo.substr(total + 9)) * 1024;
  // When its state is read
  const MemoryState state = ReadMemoryState();
  // Then some memory is available, never more than there is
  EXPECT_GT(state.available, 0u);
  EXPECT_LE(state.available, totalBytes);
  EXPECT_LE(state.Room(), state.available);
}

}  // namespace
