// The peak resident memory of this process, for the tools that report what
// an edit costs in memory.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

// Peak resident set of this process in bytes, from /proc/self/status.
inline uint64_t PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
  }
  return 0;
}
