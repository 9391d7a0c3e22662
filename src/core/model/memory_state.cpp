// Reading MemAvailable and the memory cgroup's room (see the header). The
// files are small text files of the kernel; anything unexpected in them
// counts as "unlimited", so that a strange system never makes every block
// file-backed.
#include "core/model/memory_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>
#include <vector>

namespace {

// The kernel's limit files hold "unlimited" in v1 as a huge page-aligned
// number (PAGE_COUNTER_MAX pages); anything this large is no limit.
constexpr uint64_t kNoLimitAbove = uint64_t{1} << 62;

// The whole of a small kernel file (these report their size as 0 or 4096,
// so read until the end). False when it cannot be opened.
bool ReadKernelFile(const std::string& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  text.clear();
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<size_t>(n));
      // mountinfo of a container can be long, but never this long.
      if (text.size() > (size_t{1} << 20)) break;
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fd);
  return true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

bool ParseUnsigned(std::string_view text, uint64_t& value) {
  text = Trim(text);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// Calls `line` for each line of `text` (without its newline) until it returns false.
template <typename Visit>
void ForEachLine(std::string_view text, Visit&& line) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (!line(text.substr(0, end))) return;
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

std::vector<std::string_view> SplitFields(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  for (;;) {
    const size_t end = line.find(separator);
    fields.push_back(line.substr(0, end));
    if (end == std::string_view::npos) return fields;
    line.remove_prefix(end + 1);
  }
}

bool HasToken(std::string_view list, std::string_view token) {
  for (std::string_view item : SplitFields(list, ',')) {
    if (item == token) return true;
  }
  return false;
}

// The value of "name value [unit]" lines as in meminfo and memory.stat.
bool FindNamedValue(std::string_view text, std::string_view name, uint64_t& value) {
  bool found = false;
  ForEachLine(text, [&](std::string_view line) {
    if (line.size() <= name.size() || line.substr(0, name.size()) != name) return true;
    std::string_view rest = line.substr(name.size());
    if (rest.front() != ' ' && rest.front() != ':') return true;
    rest.remove_prefix(1);
    rest = Trim(rest);
    uint64_t scale = 1;
    if (rest.size() > 3 && rest.substr(rest.size() - 3) == " kB") {
      rest.remove_suffix(3);
      scale = 1024;
    }
    uint64_t number = 0;
    if (ParseUnsigned(rest, number) && number <= UINT64_MAX / scale) {
      value = number * scale;
      found = true;
    }
    return false;
  });
  return found;
}

// mountinfo writes space, tab, newline and backslash in paths as \ooo.
std::string UnescapeMountPath(std::string_view text) {
  std::string path;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' &&
        text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0' && text[i + 3] <= '7') {
      path.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0')));
      i += 3;
    } else {
      path.push_back(text[i]);
    }
  }
  return path;
}

enum class CgroupVersion { kV1Memory, kV2 };

struct CgroupMount {
  std::string root;        // the cgroup shown at the mount point ("/" unless a namespace or bind)
  std::string mountPoint;
};

bool FindCgroupMount(std::string_view mountinfo, CgroupVersion version, CgroupMount& mount) {
  bool found = false;
  ForEachLine(mountinfo, [&](std::string_view line) {
    // id parent major:minor root mount-point options [optional fields] - type source super-options
    const std::vector<std::string_view> fields = SplitFields(line, ' ');
    size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (dash + 1 >= fields.size()) return true;
    const std::string_view type = fields[dash + 1];
    const std::string_view superOptions = dash + 3 < fields.size() ? fields[dash + 3] : std::string_view();
    const bool wanted = version == CgroupVersion::kV2 ? type == "cgroup2"
                                                      : type == "cgroup" && HasToken(superOptions, "memory");
    if (!wanted) return true;
    mount.root = UnescapeMountPath(fields[3]);
    mount.mountPoint = UnescapeMountPath(fields[4]);
    found = true;
    return false;
  });
  return found;
}

// The process's cgroup in the hierarchy of `version`, as /proc/self/cgroup names it.
bool FindOwnCgroup(std::string_view selfCgroup, CgroupVersion version, std::string& path) {
  bool found = false;
  ForEachLine(selfCgroup, [&](std::string_view line) {
    // hierarchy-id:controllers:path (the path itself may hold colons)
    const size_t first = line.find(':');
    if (first == std::string_view::npos) return true;
    const size_t second = line.find(':', first + 1);
    if (second == std::string_view::npos) return true;
    const std::string_view id = line.substr(0, first);
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const bool wanted = version == CgroupVersion::kV2 ? id == "0" && controllers.empty()
                                                      : HasToken(controllers, "memory");
    if (!wanted) return true;
    path = std::string(line.substr(second + 1));
    found = true;
    return false;
  });
  return found;
}

// Room under one cgroup's own limit, or kUnlimited.
uint64_t RoomInCgroup(const std::string& folder, CgroupVersion version) {
  const bool v2 = version == CgroupVersion::kV2;
  std::string text;
  uint64_t limit = 0;
  if (!ReadKernelFile(folder + (v2 ? "/memory.max" : "/memory.limit_in_bytes"), text)) return MemoryState::kUnlimited;
  if (Trim(text) == "max" || !ParseUnsigned(text, limit) || limit >= kNoLimitAbove) return MemoryState::kUnlimited;
  uint64_t usage = 0;
  if (!ReadKernelFile(folder + (v2 ? "/memory.current" : "/memory.usage_in_bytes"), text) ||
      !ParseUnsigned(text, usage)) {
    // A limit without a known usage: the limit is all we can go by.
    return limit;
  }
  uint64_t inactiveFile = 0;
  if (ReadKernelFile(folder + "/memory.stat", text)) {
    if (v2 || !FindNamedValue(text, "total_inactive_file", inactiveFile)) {
      FindNamedValue(text, "inactive_file", inactiveFile);
    }
  }
  const uint64_t held = usage > inactiveFile ? usage - inactiveFile : 0;
  return limit > held ? limit - held : 0;
}

// The tightest room from the process's cgroup up to the top of the mount.
uint64_t RoomInHierarchy(const std::string& root, std::string_view mountinfo, std::string_view selfCgroup,
                         CgroupVersion version) {
  CgroupMount mount;
  std::string path;
  if (!FindCgroupMount(mountinfo, version, mount) || !FindOwnCgroup(selfCgroup, version, path)) {
    return MemoryState::kUnlimited;
  }
  // A mount that shows a sub-tree (a container without its own cgroup
  // namespace) starts at mount.root; a cgroup outside it is out of view,
  // and the mount's top is the nearest we can read.
  std::string relative;
  if (mount.root == "/") {
    relative = path;
  } else if (path.compare(0, mount.root.size(), mount.root) == 0 &&
             (path.size() == mount.root.size() || path[mount.root.size()] == '/')) {
    relative = path.substr(mount.root.size());
  }
  // The kernel writes absolute paths; anything else is out of view too.
  if (!relative.empty() && relative.front() != '/') relative.clear();
  while (!relative.empty() && relative.back() == '/') relative.pop_back();
  if (relative.find("/..") != std::string::npos) return MemoryState::kUnlimited;

  uint64_t room = MemoryState::kUnlimited;
  for (;;) {
    room = std::min(room, RoomInCgroup(root + mount.mountPoint + relative, version));
    const size_t parent = relative.rfind('/');
    if (parent == std::string::npos) break;
    relative.erase(parent);
  }
  return room;
}

}  // namespace

MemoryState ReadMemoryState(const std::string& root) noexcept {
  MemoryState state;
  try {
    std::string text;
    uint64_t available = 0;
    if (ReadKernelFile(root + "/proc/meminfo", text) && FindNamedValue(text, "MemAvailable", available)) {
      state.available = available;
    }
    std::string mountinfo, selfCgroup;
    if (ReadKernelFile(root + "/proc/self/mountinfo", mountinfo) &&
        ReadKernelFile(root + "/proc/self/cgroup", selfCgroup)) {
      state.cgroupRoom = std::min(RoomInHierarchy(root, mountinfo, selfCgroup, CgroupVersion::kV2),
                                  RoomInHierarchy(root, mountinfo, selfCgroup, CgroupVersion::kV1Memory));
    }
  } catch (...) {
    // Out of memory for a few hundred bytes of text: the decision that
    // follows will find out soon enough; report what was read so far.
  }
  return state;
}
