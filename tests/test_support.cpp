/*
 * Implements the test helpers: scoped objects that make a temporary folder or cap the address
 * space and undo it on destruction, plus free functions for whole-file input and output, running
 * shell commands, and building little-endian fixture bytes.
 */
#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace test_support {

TemporaryFolder::TemporaryFolder() {
  // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must sit in a writable buffer.
  std::string pattern = (std::filesystem::temp_directory_path() / "wavedesk-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  // Restores owner permissions first so remove_all can enter a folder a test made read-only;
  // errors are ignored because a destructor must not throw.
  std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(m_path, ignored);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file gives an empty string rather than an error.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int RunCommand(const std::string& command, std::string* output) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    if (output != nullptr) output->append(buffer, n);
  }
  const int status = ::pclose(pipe);
  // A child ended by a signal reports -1, the same as a failed popen.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string LE16(uint16_t value) {
  // Example: 0x1234 gives byte 0x34 then 0x12.
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string LE32(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
  return bytes;
}

std::string Chunk(const std::string& id, const std::string& body, bool pad) {
  std::string chunk = id + LE32(static_cast<uint32_t>(body.size())) + body;
  // The size field counts only the body; a 3-byte body gets size 3 plus one zero byte.
  if (pad && body.size() % 2 == 1) chunk.push_back('\0');
  return chunk;
}


AddressSpaceLimit::AddressSpaceLimit(uint64_t headroom) {
  getrlimit(RLIMIT_AS, &m_before);
  std::ifstream status("/proc/self/status");
  std::string line;
  uint64_t kilobytes = 0;
  while (std::getline(status, line))
    if (line.rfind("VmSize:", 0) == 0) kilobytes = std::stoull(line.substr(7));
  rlimit limited = m_before;
  // Only the soft limit changes; the hard limit is kept.
  limited.rlim_cur = kilobytes * 1024 + headroom;
  setrlimit(RLIMIT_AS, &limited);
}

AddressSpaceLimit::~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &m_before); }

bool UnderSanitizer() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

}  // namespace test_support
