// How a clip travels on the system clipboard: a complete wave file under the
// two MIME types that programs on Linux use for one ("audio/wav" is the
// registered name, "audio/x-wav" the older one many programs still offer or
// ask for). Kept apart from the clipboard manager's window so that both
// directions read the same list of types.
#pragma once

#include <QByteArray>
#include <QStringList>

class QMimeData;

// The types a wave file is offered under, in order of preference.
QStringList WaveMimeTypes();

// New clipboard content holding `waveFile` under every wave type. The
// caller hands it to QClipboard, which takes it over.
QMimeData* MakeWaveMimeData(const QByteArray& waveFile);

// New clipboard content offering the wave file at `path` under every wave
// type without holding its bytes: they are read from the file each time a
// program asks for them, so a clip of hours costs no memory while it sits on
// the clipboard. The file is opened at once and kept open, so the content
// stays whole after the file's name is deleted (its clip removed from the
// manager). Null when the file cannot be opened.
QMimeData* MakeWaveFileMimeData(const QString& path);

// The wave file `mime` offers under the first wave type it has; empty when
// it offers none (or null).
QByteArray WaveFileOf(const QMimeData* mime);
