// The wave MIME types and the clipboard content made from and read as them.
#include "gui/base/clip_mime.h"

#include <QFile>
#include <QMimeData>
#include <new>

namespace {

class WaveFileMimeData final : public QMimeData {
 public:
  explicit WaveFileMimeData(const QString& path) : m_file(path) {}

  bool Open() { return m_file.open(QIODevice::ReadOnly); }

  QStringList formats() const override { return WaveMimeTypes(); }
  bool hasFormat(const QString& type) const override { return WaveMimeTypes().contains(type); }

 protected:
  QVariant retrieveData(const QString& type, QMetaType) const override {
    if (!hasFormat(type) || !m_file.seek(0)) return {};
    try {
      QByteArray wave = m_file.readAll();
      if (wave.size() != m_file.size()) return {};
      return wave;
    } catch (const std::bad_alloc&) {
      // Too large to hold once more: the asking program gets nothing.
      return {};
    }
  }

 private:
  mutable QFile m_file;
};

}  // namespace

QStringList WaveMimeTypes() { return {QStringLiteral("audio/wav"), QStringLiteral("audio/x-wav")}; }

QMimeData* MakeWaveMimeData(const QByteArray& waveFile) {
  auto* mime = new QMimeData;
  // QByteArray shares its bytes: both types cost one copy of the file.
  for (const QString& type : WaveMimeTypes()) mime->setData(type, waveFile);
  return mime;
}

QMimeData* MakeWaveFileMimeData(const QString& path) {
  auto* mime = new WaveFileMimeData(path);
  if (!mime->Open()) {
    delete mime;
    return nullptr;
  }
  return mime;
}

QByteArray WaveFileOf(const QMimeData* mime) {
  if (mime == nullptr) return {};
  for (const QString& type : WaveMimeTypes()) {
    if (mime->hasFormat(type)) return mime->data(type);
  }
  return {};
}
