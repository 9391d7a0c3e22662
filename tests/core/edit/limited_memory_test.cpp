// A sound twice the size of the memory the process may use: opened from a
// wave file, played from near its end on the null back-end, a second cut
// out of it and the result saved as a layered document, all in a child
// process held by a memory cgroup (v1 or v2) whose limit is half the sound.
// Its blocks must then live in files the system pages; a heap copy of the
// sound anywhere on the way gets the child killed. Skipped where this user
// cannot make a memory cgroup.
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/audio/playback_test_support.h"
#include "core/edit/document_editor.h"
#include "core/model/progress_report.h"
#include "core/model/raw_file.h"
#include "core/model/sample_block.h"
#include "core/model/sound_document.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace playback_test;

constexpr uint64_t kLimit = uint64_t{128} << 20;
constexpr uint64_t kSoundBytes = 2 * kLimit;  // 12 min 40 s of stereo
constexpr uint64_t kSecond = 176400;
constexpr uint64_t kCutAt = kSoundBytes / 4 * 3 / 4 * 4;

// Sample i of the test sound: every value differs from its neighbours.
int16_t SampleAt(uint64_t i) { return static_cast<int16_t>((i * 2654435761u) >> 13); }

// A memory cgroup with `limit`, made where this process's memory cgroup is
// (cgroup v2's unified folder, or v1's memory hierarchy); removed with the
// object. Empty path when none can be made.
class MemoryCgroup {
 public:
  explicit MemoryCgroup(uint64_t limit) {
    for (const auto& [base, limitFile] : {std::pair{V2Folder(), "memory.max"}, std::pair{V1Folder(), "memory.limit_in_bytes"}}) {
      if (base.empty()) continue;
      const fs::path folder = fs::path(base) / ("wavedesk-test-" + std::to_string(::getpid()));
      std::error_code error;
      if (!fs::create_directory(folder, error)) continue;
      std::ofstream(folder / limitFile) << limit;
      if (ReadNumber(folder / limitFile) == limit) {
        m_folder = folder;
        return;
      }
      fs::remove(folder, error);
    }
  }
  ~MemoryCgroup() {
    std::error_code error;
    if (!m_folder.empty()) fs::remove(m_folder, error);
  }
  const fs::path& folder() const { return m_folder; }
  // Moves the calling process in.
  bool Join() const {
    std::ofstream procs(m_folder / "cgroup.procs");
    procs << ::getpid() << std::flush;
    return static_cast<bool>(procs);
  }

 private:
  static uint64_t ReadNumber(const fs::path& file) {
    std::ifstream in(file);
    uint64_t value = 0;
    in >> value;
    return value;
  }
  // The folder of this process's cgroup in the hierarchy whose line in
  // /proc/self/cgroup begins with `prefix`, under `mount`.
  static std::string CgroupFolder(const std::string& prefix, const std::string& mount) {
    std::ifstream lines("/proc/self/cgroup");
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind(prefix, 0) == 0) return mount + line.substr(prefix.size());
    }
    return {};
  }
  static std::string V2Folder() {
    const std::string folder = CgroupFolder("0::", "/sys/fs/cgroup");
    return fs::exists(folder + "/memory.max") || fs::exists("/sys/fs/cgroup/cgroup.controllers") ? folder : "";
  }
  static std::string V1Folder() {
    std::ifstream lines("/proc/self/cgroup");
    std::string line;
    while (std::getline(lines, line)) {
      const size_t colon = line.find(':');
      const size_t second = line.find(':', colon + 1);
      if (colon == std::string::npos || second == std::string::npos) continue;
      if (line.substr(colon + 1, second - colon - 1) == "memory")
        return "/sys/fs/cgroup/memory" + line.substr(second + 1);
    }
    return {};
  }

  fs::path m_folder;
};

void WriteTestWave(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "RIFF" << test_support::LE32(static_cast<uint32_t>(kSoundBytes + 36)) << "WAVEfmt "
      << test_support::LE32(16) << test_support::LE16(1) << test_support::LE16(2) << test_support::LE32(44100)
      << test_support::LE32(176400) << test_support::LE16(4) << test_support::LE16(16) << "data"
      << test_support::LE32(static_cast<uint32_t>(kSoundBytes));
  std::vector<int16_t> piece(1 << 20);
  for (uint64_t at = 0; at < kSoundBytes / 2; at += piece.size()) {
    for (size_t k = 0; k < piece.size(); ++k) piece[k] = SampleAt(at + k);
    out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(piece.size() * 2));
  }
}

class NoRawAnswers : public RawPCMQuestions {
 public:
  bool Ask(RawPCMAnswers*) override { return false; }
};

// What the child does; its exit code says which step failed (0: none).
int OpenPlayCutAndSave(const MemoryCgroup& cgroup, const std::string& wave, const std::string& document) {
  if (!cgroup.Join()) return 10;
  SoundDocument sound(DefaultSettings());
  NoRawAnswers raw;
  SilentProgress progress;
  if (!sound.Open(wave, raw, progress).ok() || sound.sound().layers.size() != 1) return 11;
  CSoundLayer& layer = *sound.sound().layers[0];
  if (layer.length() != kSoundBytes) return 12;
  {
    // Only a file can hold it here.
    SampleData block = layer.TakeData();
    const bool inAFile = IsFileBacked(block);
    layer.SetData(std::move(block), kSoundBytes);
    if (!inAFile) return 19;
  }

  // The last half second plays as it is
  std::unique_ptr<SoundOutputDevice> device = OpenNullOutput();
  if (!device) return 13;
  {
    MixRecorder recorder(*device);
    RecordingView view;
    CSoundPlayback playback(sound.sound(), *device, &view);
    sound.sound().selectionStart = sound.sound().selectionEnd = static_cast<int64_t>(kSoundBytes - kSecond / 2);
    recorder.Start();
    if (!playback.Play()) return 14;
    if (!DriveTimer(playback, milliseconds(5000)).ended) return 15;
    const std::vector<int16_t> played = recorder.Finish();
    const size_t start = FirstSound(played);
    const auto* expected = reinterpret_cast<const int16_t*>(layer.data() + kSoundBytes - kSecond / 2);
    if (MatchingRun(played, start, expected, kSecond / 4) < kSecond / 4 - 2) return 16;
  }

  // A second cut out at three quarters, and the document saved
  DocumentEditor editor(sound);
  editor.Select(Selection::Range(static_cast<int64_t>(kCutAt), static_cast<int64_t>(kCutAt + kSecond)));
  if (editor.Cut(nullptr) != EditResult::kDone) return 17;
  if (!sound.Save(document, SaveChoices{}, progress).ok()) return 18;
  return 0;
}

// Whether file-backed blocks would land in memory after all: a temporary
// folder on tmpfs.
bool TemporaryFolderIsMemory() {
  const char* folder = std::getenv("TMPDIR");
  struct statfs about {};
  return ::statfs(folder != nullptr && *folder != '\0' ? folder : "/tmp", &about) == 0 && about.f_type == TMPFS_MAGIC;
}

TEST(LimitedMemory, ASoundTwiceTheMemoryOpensPlaysCutsAndSavesAsADocument) {
  // A sanitizer's shadow memory would count against the limit.
  if (test_support::UnderSanitizer()) GTEST_SKIP() << "not under a sanitizer";
  if (TemporaryFolderIsMemory()) GTEST_SKIP() << "the temporary folder is tmpfs: files there are memory";
  MemoryCgroup cgroup(kLimit);
  if (cgroup.folder().empty()) GTEST_SKIP() << "no memory cgroup can be made here";
  test_support::TemporaryFolder folder;
  const std::string wave = folder.File("long.wav");
  const std::string document = folder.File("long.tvf");
  WriteTestWave(wave);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(OpenPlayCutAndSave(cgroup, wave, document));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status) << " (out of memory?)";
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the step that failed (see OpenPlayCutAndSave)";

  // The document holds the sound without the second that was cut
  SoundDocument reread(DefaultSettings());
  NoRawAnswers raw;
  SilentProgress progress;
  ASSERT_TRUE(reread.Open(document, raw, progress).ok());
  ASSERT_EQ(reread.sound().layers.size(), 1u);
  const CSoundLayer& layer = *reread.sound().layers[0];
  ASSERT_EQ(layer.length(), kSoundBytes - kSecond);
  const auto* samples = reinterpret_cast<const int16_t*>(layer.data());
  uint64_t wrong = 0, firstWrong = 0;
  for (uint64_t i = 0; i < layer.length() / 2; ++i) {
    const uint64_t source = i < kCutAt / 2 ? i : i + kSecond / 2;
    if (samples[i] != SampleAt(source) && wrong++ == 0) firstWrong = i;
  }
  EXPECT_EQ(wrong, 0u) << "first wrong sample " << firstWrong;
}

}  // namespace
