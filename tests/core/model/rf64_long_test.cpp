// Real wave files past 4 GiB, checked by peers: 4.5 GB of sound saved
// through WriteWaveFile must become an RF64 file that ffprobe and ffmpeg
// read to its last frame, and sox must count the frames of our RF64 header.
// The sound is one small memory file mapped over and over into 4.5 GB of
// address space, so it costs 64 MiB of memory; the save costs 4.5 GB of
// disk (in a temporary folder that goes at the end) and the time to sync
// it. These tests carry the ctest label "long".
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/model/sound.h"
#include "core/model/wave_file.h"
#include "test_support.h"

namespace {

using test_support::RunCommand;

constexpr uint64_t kLength = 4500000000;  // bytes of 16-bit stereo sound
constexpr uint64_t kFrames = kLength / 4;

// `length` bytes of address space showing the same `period` bytes over and
// over: one memory file mapped again and again, so that gigabytes of sound
// cost only `period` bytes of memory (this machine's kernel backs even
// untouched anonymous pages with memory). A write through any copy shows
// in all of them.
class RepeatedBlock {
 public:
  RepeatedBlock(uint64_t length, uint64_t period) : m_period(period) {
    const uint64_t copies = (length + period - 1) / period;
    m_span = copies * period;
    const int fd = ::memfd_create("rf64-sound", MFD_CLOEXEC);
    if (fd < 0) return;
    void* base = ::ftruncate(fd, static_cast<off_t>(period)) == 0
                     ? ::mmap(nullptr, m_span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)
                     : MAP_FAILED;
    if (base != MAP_FAILED) {
      m_data = static_cast<uint8_t*>(base);
      for (uint64_t i = 0; i < copies && m_data != nullptr; ++i) {
        if (::mmap(m_data + i * period, period, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0) ==
            MAP_FAILED) {
          ::munmap(m_data, m_span);
          m_data = nullptr;
        }
      }
    }
    ::close(fd);
  }
  ~RepeatedBlock() {
    if (m_data != nullptr) ::munmap(m_data, m_span);
  }
  RepeatedBlock(const RepeatedBlock&) = delete;
  RepeatedBlock& operator=(const RepeatedBlock&) = delete;

  uint8_t* data() const { return m_data; }
  uint64_t period() const { return m_period; }

 private:
  uint64_t m_period;
  uint64_t m_span = 0;
  uint8_t* m_data = nullptr;
};

std::string Bytes(const uint8_t* data, uint64_t length) {
  return std::string(reinterpret_cast<const char*>(data), length);
}

TEST(Rf64Long, FourAndAHalfGigabytesSaveAsRf64ThatPeersReadToTheLastFrame) {
  // Given 4.5 GB of a repeating ramp in the working format whose last
  // frame is a known one, and a title
  RepeatedBlock sound(kLength, 64u << 20);
  ASSERT_NE(sound.data(), nullptr);
  for (uint64_t i = 0; i < sound.period() / 2; ++i) WriteLE16(sound.data() + 2 * i, static_cast<uint16_t>(i * 7));
  const uint8_t lastFrame[4] = {0x34, 0x12, 0xCC, 0xED};
  std::memcpy(sound.data() + kLength - 4, lastFrame, 4);
  TagSet tags;
  tags.fill("(empty)");
  tags[kTagTitle] = "Long Take";
  // When it is saved
  test_support::TemporaryFolder folder;
  const std::string path = folder.File("long.wav");
  ASSERT_EQ(WriteWaveFile(MakeFormatRecord(WorkingFormat()), sound.data(), kLength, path, &tags),
            WriteResult::kOk);
  // Then it is an RF64 file of the header, the data and the tag trailer
  const std::string header = WaveFileHeader(MakeFormatRecord(WorkingFormat()), kLength, &tags);
  EXPECT_EQ(header.substr(0, 4), "RF64");
  EXPECT_EQ(std::filesystem::file_size(path), header.size() + kLength + WaveTagTrailer(tags).size());
  // And ffprobe finds every frame and the title
  std::string probe;
  ASSERT_EQ(RunCommand("ffprobe -v error -show_entries stream=duration_ts,sample_rate,channels:format_tags=title "
                       "-of default=nw=1 '" + path + "'", &probe),
            0);
  EXPECT_NE(probe.find("duration_ts=" + std::to_string(kFrames) + "\n"), std::string::npos) << probe;
  EXPECT_NE(probe.find("sample_rate=44100"), std::string::npos) << probe;
  EXPECT_NE(probe.find("channels=2"), std::string::npos) << probe;
  EXPECT_NE(probe.find("TAG:title=Long Take"), std::string::npos) << probe;
  // And ffmpeg decodes the first samples and the last ones, up to the
  // known last frame, as they were saved
  std::string head;
  ASSERT_EQ(RunCommand("ffmpeg -v error -i '" + path + "' -t 0.1 -f s16le -", &head), 0);
  EXPECT_TRUE(head == Bytes(sound.data(), 4410 * 4));
  std::string tail;
  ASSERT_EQ(RunCommand("ffmpeg -v error -sseof -0.1 -i '" + path + "' -f s16le -", &tail), 0);
  ASSERT_GE(tail.size(), 4u);
  EXPECT_TRUE(tail == Bytes(sound.data() + kLength - tail.size(), tail.size()));
  EXPECT_EQ(tail.substr(tail.size() - 4), Bytes(lastFrame, 4));
}

TEST(Rf64Long, SoxCountsTheFramesOfOurRf64Header) {
  // Given our RF64 header in front of 4.5 GB of silence: a sparse file,
  // which costs neither disk nor memory. (sox 14.4 looks for chunks behind
  // the data from an offset cut to 32 bits and so reads most of the file:
  // this takes a minute of processor time whatever the data are.)
  test_support::TemporaryFolder folder;
  const std::string path = folder.File("sparse.wav");
  const std::string header = WaveFileHeader(MakeFormatRecord(WorkingFormat()), kLength);
  test_support::WriteFileBytes(path, header);
  std::filesystem::resize_file(path, header.size() + kLength);
  // When sox is asked for its length, then it counts every frame
  std::string frames;
  ASSERT_EQ(RunCommand("soxi -s '" + path + "' 2>&1", &frames), 0);
  EXPECT_EQ(frames, std::to_string(kFrames) + "\n");
}

}  // namespace
