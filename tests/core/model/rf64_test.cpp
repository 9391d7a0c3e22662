// Wave files past 4 GiB (RF64, and BW64 by its broadcast name): the header
// the writer makes on either side of the 32-bit limit, hand-made RF64 files
// with good and damaged ds64 chunks, files ffmpeg writes as RF64, and a
// sparse file past 4 GiB that the reader must ask to read whole.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <ostream>

#include "core/model/file_properties.h"
#include "core/model/sound.h"
#include "core/model/wave_file.h"
#include "test_support.h"

namespace {

using test_support::Chunk;
using test_support::LE16;
using test_support::LE32;
using test_support::RunCommand;

std::string LE64(uint64_t value) { return LE32(static_cast<uint32_t>(value)) + LE32(static_cast<uint32_t>(value >> 32)); }

const std::string kAllOnes32 = LE32(0xFFFFFFFFu);

std::string FmtChunk(const FormatRecord& record, uint32_t size) {
  FormatRecord padded = record;
  padded.resize(size, 0);
  return "fmt " + LE32(size) + std::string(padded.begin(), padded.end());
}

std::string FactChunk(uint32_t frames) { return "fact" + LE32(4) + LE32(frames); }

const FormatRecord kPcm = MakeFormatRecord(WorkingFormat());
const FormatRecord kPcmMono8 = MakeFormatRecord(WaveFormat{kFormatPCM, 1, 8000, 8000, 1, 8, 0});
const FormatRecord kFloat = MakeFormatRecord(WaveFormat{kFormatIEEEFloat, 2, 44100, 352800, 8, 32, 0});
// 65-byte blocks of 320 frames: the frame count passes 32 bits long before
// the data does.
const FormatRecord kGsm = MakeFormatRecord(WaveFormat{kFormatGSM610, 1, 8000, 1625, 65, 0, 2}, {0x40, 0x01});

// The LIST chunk the writer makes of the title "Big" (the other tags unset).
const std::string kTitleList = Chunk("LIST", "INFO" + Chunk("INAM", std::string("Big\0", 4)));

TagSet TitleBig() {
  TagSet tags;
  tags.fill("(empty)");
  tags[kTagTitle] = "Big";
  return tags;
}

struct HeaderCase {
  const char* name;
  FormatRecord format;
  std::string fmtChunk;
  uint64_t dataLength;
  bool tags;
  bool rf64;
  uint64_t riffSize;
  uint64_t frames;   // the ds64 chunk's sample count
  std::string fact;  // the fact chunk, empty for PCM
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class Rf64HeaderTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(Rf64HeaderTest, SizesPast32BitsMoveIntoTheDs64Chunk) {
  // Given a format and a data length, with or without a title
  const HeaderCase& c = GetParam();
  const TagSet tags = TitleBig();
  // When the header is made (no data is needed for it)
  const std::string header = WaveFileHeader(c.format, c.dataLength, c.tags ? &tags : nullptr);
  // Then below the limit it is the plain RIFF header, byte for byte; above
  // it "RF64", a ds64 chunk of the true sizes right after the WAVE id, and
  // 0xFFFFFFFF in the 32-bit fields
  const std::string chunks = c.fmtChunk + c.fact + (c.tags ? kTitleList : "") + "data";
  const std::string expected =
      c.rf64 ? "RF64" + kAllOnes32 + "WAVE" + "ds64" + LE32(28) + LE64(c.riffSize) + LE64(c.dataLength) +
                   LE64(c.frames) + LE32(0) + chunks + kAllOnes32
             : "RIFF" + LE32(static_cast<uint32_t>(c.riffSize)) + "WAVE" + chunks +
                   LE32(static_cast<uint32_t>(c.dataLength));
  EXPECT_EQ(header, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rf64, Rf64HeaderTest,
    testing::Values(
        HeaderCase{"PcmOfFourAndAHalfGB", kPcm, FmtChunk(kPcm, 16), 4500000000, false, true,
                   4 + 36 + 24 + 8 + 4500000000ull, 1125000000, ""},
        HeaderCase{"PcmOfFourAndAHalfGBWithATitle", kPcm, FmtChunk(kPcm, 16), 4500000000, true, true,
                   4 + 36 + 24 + 24 + 8 + 4500000000ull, 1125000000, ""},
        HeaderCase{"OddLengthCountsItsPadByte", kPcmMono8, FmtChunk(kPcmMono8, 16), 4500000001, false, true,
                   4 + 36 + 24 + 8 + 4500000002ull, 4500000001, ""},
        HeaderCase{"FloatKeepsAFrameCountThatFitsInItsFactChunk", kFloat, FmtChunk(kFloat, 18), 4500000000, true,
                   true, 4 + 36 + 26 + 12 + 24 + 8 + 4500000000ull, 562500000, FactChunk(562500000)},
        // 13,500,000 blocks are 4,320,000,000 frames: the RIFF size fits,
        // the fact chunk's count does not.
        HeaderCase{"GsmFrameCountPast32Bits", kGsm, FmtChunk(kGsm, 20), 65 * 13500000ull, false, true,
                   4 + 36 + 28 + 12 + 8 + 65 * 13500000ull, 4320000000, FactChunk(0xFFFFFFFFu)},
        // 4 GiB less the header and one frame is the most plain RIFF holds.
        HeaderCase{"PcmLargestPlainRiff", kPcm, FmtChunk(kPcm, 16), 0xFFFFFFFFull - 36 - 3, false, false,
                   0xFFFFFFFCu, 0, ""},
        HeaderCase{"PcmOneFrameMoreIsRf64", kPcm, FmtChunk(kPcm, 16), 0xFFFFFFFFull - 36 + 1, false, true,
                   4 + 36 + 24 + 8 + 0xFFFFFFFFull - 36 + 1, (0xFFFFFFFFull - 36 + 1) / 4, ""},
        HeaderCase{"TitledLargestPlainRiff", kPcm, FmtChunk(kPcm, 16), 0xFFFFFFFFull - 60 - 3, true, false,
                   0xFFFFFFFCu, 0, ""},
        HeaderCase{"TitledOneFrameMoreIsRf64", kPcm, FmtChunk(kPcm, 16), 0xFFFFFFFFull - 60 + 1, true, true,
                   4 + 36 + 24 + 24 + 8 + 0xFFFFFFFFull - 60 + 1, (0xFFFFFFFFull - 60 + 1) / 4, ""},
        HeaderCase{"FloatLargestPlainRiff", kFloat, FmtChunk(kFloat, 18), 4294967240, false, false, 4294967290,
                   0, FactChunk(536870905)},
        HeaderCase{"FloatOneFrameMoreIsRf64", kFloat, FmtChunk(kFloat, 18), 4294967248, false, true,
                   4 + 36 + 26 + 12 + 8 + 4294967248ull, 536870906, FactChunk(536870906)}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

TEST(Rf64, OnlyLengthsNear64BitsAreTooLarge) {
  // Given an old file, when a save claims more data than 64-bit sizes count
  test_support::TemporaryFolder folder;
  const std::string path = folder.File("old.wav");
  test_support::WriteFileBytes(path, "old contents");
  const uint8_t oneByte = 0;
  EXPECT_TRUE(WaveFileHeader(kPcm, UINT64_MAX - 40).empty());
  // Then it is refused before anything is written (the data are never read)
  EXPECT_EQ(WriteWaveFile(kPcm, &oneByte, UINT64_MAX - 40, path), WriteResult::kTooLarge);
  EXPECT_EQ(test_support::ReadFileBytes(path), "old contents");
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++files;
  EXPECT_EQ(files, 1u);
  // And the largest length that still fits is described
  EXPECT_FALSE(WaveFileHeader(kPcm, UINT64_MAX - 4 - 36 - 24 - 8 - 1).empty());
}

// A ds64 chunk: RIFF size, data size, sample count and table.
std::string Ds64(uint64_t riffSize, uint64_t dataSize, uint64_t frames = 0, uint32_t entries = 0,
                 const std::string& table = "") {
  return Chunk("ds64", LE64(riffSize) + LE64(dataSize) + LE64(frames) + LE32(entries) + table);
}

const std::string kFmt = Chunk("fmt ", LE16(1) + LE16(2) + LE32(44100) + LE32(176400) + LE16(4) + LE16(16));
const std::string kList = Chunk("LIST", "INFO" + Chunk("INAM", std::string("Song\0", 5)) +
                                            Chunk("ICMT", std::string("hello\0", 6)));

// An RF64 file whose ds64 chunk gives the true RIFF size of `chunks` and
// the data size `dataSize`.
std::string Rf64(uint64_t dataSize, const std::string& chunks, const std::string& id = "RF64") {
  return id + kAllOnes32 + "WAVE" + Ds64(4 + 36 + chunks.size(), dataSize) + chunks;
}

std::string LargeData(const std::string& bytes) {
  return "data" + kAllOnes32 + bytes + (bytes.size() % 2 != 0 ? std::string(1, '\0') : "");
}

struct ReadCase {
  const char* name;
  std::string bytes;
  ReadResult result;
  std::vector<uint64_t> layerLengths;
  std::string title = "(empty)";
  std::string comment = "(empty)";
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class Rf64ReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(Rf64ReadTest, ReadsLayersAndTags) {
  // Given a file with the case's bytes
  const ReadCase& c = GetParam();
  test_support::TemporaryFolder folder;
  CSound sound;
  sound.path = folder.File("in.wav");
  test_support::WriteFileBytes(sound.path, c.bytes);
  // When it is read
  EXPECT_EQ(sound.ReadWaveFile(), c.result);
  // Then it gives one layer per data chunk and the tags found
  std::vector<uint64_t> lengths;
  for (const auto& layer : sound.layers) lengths.push_back(layer->length());
  EXPECT_EQ(lengths, c.layerLengths);
  EXPECT_EQ(sound.tags[kTagTitle], c.title);
  EXPECT_EQ(sound.tags[kTagComments], c.comment);
}

INSTANTIATE_TEST_SUITE_P(
    Rf64, Rf64ReadTest,
    testing::Values(
        // The chunks behind the data are found only by its size from ds64.
        ReadCase{"DataSizeComesFromDs64", Rf64(8, kFmt + LargeData("12345678") + kList), ReadResult::kOk, {8}, "Song",
                 "hello"},
        ReadCase{"Bw64IsRf64", Rf64(8, kFmt + LargeData("12345678") + kList, "BW64"), ReadResult::kOk, {8}, "Song",
                 "hello"},
        ReadCase{"OddDataSkipsItsPadByte", Rf64(3, kFmt + LargeData("abc") + kList), ReadResult::kOk, {3}, "Song",
                 "hello"},
        ReadCase{"TrailerBehindTheRiffEnd",
                 Rf64(8, kFmt + LargeData("12345678")) + Chunk("INAM", std::string("Old\0", 4)) +
                     Chunk("ICMT", std::string("x\0", 2)),
                 ReadResult::kOk, {8}, "Old", "x"},
        ReadCase{"A32BitDataSizeStands", Rf64(8, kFmt + Chunk("data", "1234") + kList), ReadResult::kOk, {4}, "Song",
                 "hello"},
        // Bytes inside the JUNK chunk spell a data chunk: only the table's
        // size walks over them.
        ReadCase{"TableGivesAnotherChunksSize",
                 "RF64" + kAllOnes32 + "WAVE" +
                     Ds64(4 + 48 + 24 + 18 + 16, 8, 0, 1, "JUNK" + LE64(10)) + kFmt + "JUNK" + kAllOnes32 +
                     "..data" + LE32(2) + "zz" + LargeData("12345678"),
                 ReadResult::kOk, {8}},
        // Damaged or missing ds64 chunks: the chunk whose size it should
        // give runs to the end of the file, whole frames only.
        ReadCase{"NoDs64", "RF64" + kAllOnes32 + "WAVE" + kFmt + kList + LargeData("1234567890"), ReadResult::kOk,
                 {8}, "Song", "hello"},
        ReadCase{"Ds64ShorterThan28Bytes",
                 "RF64" + kAllOnes32 + "WAVE" + Chunk("ds64", LE64(64) + LE64(8)) + kFmt + LargeData("1234567890"),
                 ReadResult::kOk, {8}},
        ReadCase{"Ds64RiffSizeBeyondTheFile",
                 "RF64" + kAllOnes32 + "WAVE" + Ds64(1000000000000, 8) + kFmt + LargeData("12345678") + kList,
                 ReadResult::kOk, {8}, "Song", "hello"},
        ReadCase{"Ds64DataSizeBeyondTheFile", Rf64(1000000000000, kFmt + LargeData("1234567890")), ReadResult::kOk,
                 {8}},
        ReadCase{"Ds64SizesOfAllOnes",
                 "RF64" + kAllOnes32 + "WAVE" + Ds64(UINT64_MAX, UINT64_MAX, UINT64_MAX) + kFmt +
                     LargeData("1234567890"),
                 ReadResult::kOk, {8}},
        // ffmpeg streaming RF64 to a pipe cannot come back to fill it in.
        ReadCase{"Ds64NeverFilledIn",
                 "RF64" + kAllOnes32 + "WAVE" + Ds64(0, 0) + kFmt + kList + LargeData("1234567890"), ReadResult::kOk,
                 {8}, "Song", "hello"},
        ReadCase{"Ds64TableLongerThanItsChunk",
                 "RF64" + kAllOnes32 + "WAVE" + Ds64(4 + 36 + 24 + 16, 8, 2, 0xFFFFFFFFu) + kFmt +
                     LargeData("12345678"),
                 ReadResult::kOk, {8}},
        ReadCase{"Ds64ChunkLargerThanTheFile",
                 "RF64" + kAllOnes32 + "WAVE" + "ds64" + LE32(0xFFFFFFF0u) + LE64(100) + LE64(8) + LE64(2) + LE32(0) +
                     kFmt + LargeData("12345678"),
                 ReadResult::kNotWave, {}},
        ReadCase{"FileEndsInsideDs64", "RF64" + kAllOnes32 + "WAVE" + "ds64" + LE32(28) + LE64(100),
                 ReadResult::kNotWave, {}},
        // A plain RIFF file has no 64-bit sizes: streamed, its data run to
        // the end whatever a ds64 chunk in it says.
        ReadCase{"PlainRiffIgnoresADs64Chunk",
                 "RIFF" + kAllOnes32 + "WAVE" + Ds64(100, 4) + kFmt + LargeData("1234567890"), ReadResult::kOk,
                 {8}}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(Rf64, FilePropertiesNameTheRf64Header) {
  // Given an RF64 file, when it is read
  test_support::TemporaryFolder folder;
  CSound sound;
  sound.path = folder.File("in.wav");
  test_support::WriteFileBytes(sound.path, Rf64(8, kFmt + LargeData("12345678")));
  ASSERT_EQ(sound.ReadWaveFile(), ReadResult::kOk);
  // Then the header fields are the file's own, and File Properties says
  // what kind of file it is
  EXPECT_STREQ(sound.riffId, "RF64");
  EXPECT_EQ(sound.riffSize, 0xFFFFFFFFu);
  EXPECT_STREQ(sound.waveId, "WAVE");
  EXPECT_EQ(DescribeFile(sound.path, sound.riffId, sound.waveId, sound.fileFormat).fileType, "RF64, WAVE");
}

// The samples of the tone the peer cases write, straight from ffmpeg's
// generator: ffmpeg itself reads its streamed RF64 output as empty.
const std::string kFfmpegTone = "ffmpeg -v error -f lavfi -i sine=frequency=440:duration=0.1:sample_rate=44100 -ac 2 ";

std::string ToneSamples() {
  std::string raw;
  EXPECT_EQ(RunCommand(kFfmpegTone + "-f s16le -", &raw), 0);
  return raw;
}

struct PeerCase {
  const char* name;
  std::string command;  // writes the file named by $F: 0.1 s of 44,100 Hz stereo 16-bit
};

void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }

class Rf64PeerTest : public testing::TestWithParam<PeerCase> {};

TEST_P(Rf64PeerTest, ReadsTheLengthSamplesAndTitle) {
  // Given a small RF64 file that ffmpeg wrote
  const PeerCase& c = GetParam();
  test_support::TemporaryFolder folder;
  const std::string path = folder.File("peer.wav");
  ASSERT_EQ(RunCommand("F='" + path + "'; " + c.command + " 2>&1"), 0);
  ASSERT_EQ(test_support::ReadFileBytes(path).substr(0, 4), "RF64");
  // When it is read
  CSound sound;
  sound.path = path;
  ASSERT_EQ(sound.ReadWaveFile(), ReadResult::kOk);
  // Then it gives one layer of the tone's samples, and the title
  ASSERT_EQ(sound.layers.size(), 1u);
  EXPECT_EQ(sound.layers[0]->length(), 4410u * 4);
  EXPECT_TRUE(std::string(reinterpret_cast<const char*>(sound.layers[0]->data()), sound.layers[0]->length()) ==
              ToneSamples());
  EXPECT_EQ(sound.tags[kTagTitle], "Long One");
}

const std::string kFfmpegRf64Tone = kFfmpegTone + "-y -rf64 always -metadata title='Long One' ";

INSTANTIATE_TEST_SUITE_P(
    Rf64, Rf64PeerTest,
    testing::Values(PeerCase{"FfmpegFile", kFfmpegRf64Tone + "\"$F\""},
                    // Streamed, ffmpeg leaves the ds64 chunk all zeros.
                    PeerCase{"FfmpegStreamedToAPipe", kFfmpegRf64Tone + "-f wav pipe:1 | cat > \"$F\""}),
    [](const testing::TestParamInfo<PeerCase>& info) { return info.param.name; });

TEST(Rf64, DataPastFourGiBIsReadWhole) {
  // A sanitizer ends the program when an allocation fails, where the reader
  // expects a null pointer.
  if (test_support::UnderSanitizer()) GTEST_SKIP() << "this build cannot limit its allocations";
  // Given our RF64 header in front of 4 GiB and 8 bytes of data: a sparse
  // file, which costs neither disk nor time
  constexpr uint64_t kLength = (1ull << 32) + 8;
  test_support::TemporaryFolder folder;
  CSound sound;
  sound.path = folder.File("sparse.wav");
  const std::string header = WaveFileHeader(kPcm, kLength);
  test_support::WriteFileBytes(sound.path, header);
  std::filesystem::resize_file(sound.path, header.size() + kLength);
  // When it is read with far less memory than the data need
  ReadResult result;
  {
    const test_support::AddressSpaceLimit limit(1ull << 30);
    result = sound.ReadWaveFile();
  }
  // Then the reader asks for all of it and reports that it cannot have it:
  // sizes cut to 32 bits would read 8 bytes and call that the sound
  EXPECT_EQ(result, ReadResult::kOutOfMemory);
  EXPECT_TRUE(sound.layers.empty());
}

}  // namespace
