// Small helpers shared by the tests: a temporary folder that cleans up after
// itself, whole-file reads and writes, running a peer program, and a limit
// on the process's address space.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  std::string File(const std::string& name) const { return (m_path / name).string(); }

 private:
  std::filesystem::path m_path;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Runs a shell command; returns its exit status and, when `output` is given,
// what it printed on standard output.
int RunCommand(const std::string& command, std::string* output = nullptr);

// Little-endian packing for hand-made fixtures.
std::string LE16(uint16_t value);
std::string LE32(uint32_t value);
// A RIFF chunk: id, little-endian size, body, and a pad byte when the body is odd.
std::string Chunk(const std::string& id, const std::string& body, bool pad = true);


// The address space the process may use from now on is what it uses plus
// `headroom`; the limit goes when the object does.
class AddressSpaceLimit {
 public:
  explicit AddressSpaceLimit(uint64_t headroom);
  ~AddressSpaceLimit();
  AddressSpaceLimit(const AddressSpaceLimit&) = delete;
  AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

 private:
  rlimit m_before{};
};

// True in a build with AddressSanitizer or ThreadSanitizer: they reserve
// memory of their own (shadow, quarantine) and end the program when an
// allocation fails, which defeats tests of memory limits.
bool UnderSanitizer();

}  // namespace test_support
