// Saves a working-format wave file (16-bit 44,100 Hz stereo) as a media file
// the way saving a document does, without the window: the samples are read
// whole, then the media writer encodes them on its worker thread into a
// temporary file that replaces the target. bench/save_vs_ffmpeg.py times it
// against ffmpeg encoding the same file.
//
//   save_tool INPUT.wav OUTPUT.(flac|ogg|opus|mp3|m4a|aiff|tvf)
//
// OUTPUT.tvf is written as the layered document of one layer (what
// bench/open_vs_cat.py opens).
// The format's default choices apply (FLAC level 5, MP3 VBR quality 2, Opus
// 128 kbit/s, ...). Exits non-zero on failure.
#include <cstdio>
#include <string>

#include "core/model/codec_format.h"
#include "core/model/media_writer.h"
#include "core/model/sound.h"

namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s INPUT.wav OUTPUT\n", argv[0]);
    return 2;
  }
  const bool document = EndsWith(argv[2], ".tvf");
  const std::optional<MediaSaveFormat> format = MediaSaveFormatForPath(argv[2]);
  if (!format && !document) {
    std::fprintf(stderr, "%s: not a media file name\n", argv[2]);
    return 2;
  }
  CSound sound;
  sound.path = argv[1];
  if (sound.ReadWaveFile() != ReadResult::kOk || sound.layers.empty() ||
      !AreEqualFormats(sound.fileFormat, MakeFormatRecord(WorkingFormat()))) {
    std::fprintf(stderr, "%s: not a 16-bit 44,100 Hz stereo wave file\n", argv[1]);
    return 1;
  }
  if (document) {
    if (sound.WriteDocumentFile(argv[2]) != WriteResult::kOk) {
      std::fprintf(stderr, "%s: the document could not be written\n", argv[2]);
      return 1;
    }
    return 0;
  }
  CSoundLayer& layer = *sound.layers[0];
  MediaWriter writer(DefaultMediaSaveOptions(*format), sound.tags);
  SilentProgress silent;
  const MediaWriteResult result = writer.Write(argv[2], layer.data(), layer.length(), silent);
  if (!result.ok()) {
    std::fprintf(stderr, "save failed: %d (errno %d)\n", static_cast<int>(result.status), result.systemError);
    return 1;
  }
  return 0;
}
