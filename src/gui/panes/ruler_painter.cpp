// Ruler drawing. The ticks are single black pixels; the labels are written
// with their top left at the tick's column.
#include "gui/panes/ruler_painter.h"

#include "core/model/wave_format.h"

#include <QFont>
#include <QPainter>
#include <QPalette>

namespace {

// Each tick is built from single-pixel fills stacked in one column, so a tick's length is the
// number of calls made for that column.
void SetBlack(QPainter& painter, int x, int y) { painter.fillRect(x, y, 1, 1, Qt::black); }

}  // namespace

// For 36,000,000 ms, which is exactly ten hours, the first branch gives "10:00:00.000".
QString RulerPainter::TimeText(int64_t milliseconds) {
  // From ten hours on, minutes of three digits and more would crowd the
  // labels: hours, minutes, seconds and milliseconds instead.
  constexpr int64_t kTenHours = 10 * 3600 * 1000;
  if (milliseconds >= kTenHours) {
    return QString::asprintf("%lld:%02lld:%02lld.%03lld", static_cast<long long>(milliseconds / 3600000),
                             static_cast<long long>(milliseconds / 60000 % 60),
                             static_cast<long long>(milliseconds / 1000 % 60), static_cast<long long>(milliseconds % 1000));
  }
  // Below ten hours there is no hours field, so minutes can pass 59: 3,723,456 ms gives 62
  // minutes, 3 seconds and 456 milliseconds.
  const int64_t minutes = milliseconds / 60000;
  const int64_t seconds = milliseconds / 1000 % 60;
  const int64_t millis = milliseconds % 1000;
  return QString::asprintf("%02lld:%02lld:%04lld", static_cast<long long>(minutes), static_cast<long long>(seconds),
                           static_cast<long long>(millis));
}

void RulerPainter::DrawLabel(QPainter& painter, int x, int y, const QString& text) {
  // The 200×12 rectangle only fixes the text's top-left corner; TextDontClip lets a longer label
  // run past it.
  painter.drawText(QRect(x, y, 200, 12), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}

// Each band is kRulerHeight tall and drawn in the button colour, one at the top and one at the
// bottom. The one-pixel light and dark lines give each band a bevel. The time ruler is drawn in
// the top band and the frame ruler in the bottom band.
void RulerPainter::Draw(QPainter& painter, const ViewGeometry& geometry, const QPalette& palette, const QFont& font) {
  const int width = geometry.width;
  const int height = geometry.height;
  const int band = ViewGeometry::kRulerHeight;
  painter.fillRect(0, 0, width, band, palette.color(QPalette::Button));
  painter.fillRect(0, height - band, width, band, palette.color(QPalette::Button));
  painter.fillRect(0, 14, width, 1, palette.color(QPalette::Dark));
  painter.fillRect(0, height - 14, width, 1, palette.color(QPalette::Light));
  painter.fillRect(0, 1, width, 1, palette.color(QPalette::Light));
  painter.fillRect(0, height - 1, width, 1, palette.color(QPalette::Dark));

  painter.setFont(font);
  painter.setPen(palette.color(QPalette::WindowText));
  // Transparent mode keeps the labels from painting a background box over the band and its ticks.
  painter.setBackgroundMode(Qt::TransparentMode);
  DrawFrameRuler(painter, geometry);
  DrawTimeRuler(painter, geometry);
}

void RulerPainter::DrawFrameRuler(QPainter& painter, const ViewGeometry& geometry) {
  const int height = geometry.height;
  for (int x = 0; x < geometry.width; ++x) {
    // x is the screen column, while column counts pixels from the start of the wave area, after
    // scrolling and past the header.
    const int64_t column = static_cast<int64_t>(geometry.scroll) + x - ViewGeometry::kHeaderWidth;
    // Every 10th column gets a 2-pixel tick, every 50th a 4-pixel tick, and every 200th a label
    // with the frame number. At zoom 4, column 400 is labelled "1600".
    if (column % 10 != 0) continue;
    SetBlack(painter, x, height - 15);
    SetBlack(painter, x, height - 14);
    if (column % 50 != 0) continue;
    SetBlack(painter, x, height - 13);
    SetBlack(painter, x, height - 12);
    if (column % 200 != 0) continue;
    DrawLabel(painter, x, height - 12, QString::number(column * geometry.zoom));
    // The skip together with ++x lands exactly on the next multiple of ten, so the nine columns
    // passed over could hold no tick.
    x += 9;
  }
}

void RulerPainter::DrawTimeRuler(QPainter& painter, const ViewGeometry& geometry) {
  // At zoom 4 a label is due every 20 ms.
  const int64_t interval = 5 * static_cast<int64_t>(geometry.zoom);  // milliseconds between labels
  int64_t nextLabel = 0;
  for (int i = 0; i <= geometry.width + 9; ++i) {
    // Columns that fall within the header before frame 0 give negative frames and are passed over.
    // If column 0 is one of them, nextLabel stays 0 and the first column at or after frame 0 is
    // labelled at time 0.
    const int64_t frame = (static_cast<int64_t>(i) + geometry.scroll - ViewGeometry::kHeaderWidth) * geometry.zoom;
    if (frame < 0) continue;
    // Frames become whole milliseconds, truncated, through the working sample rate.
    const auto time = static_cast<int64_t>(static_cast<double>(frame) * (1.0 / kWorkingSampleRate) * 1000);
    if (i == 0) {
      // No label on the first column: the sequence starts at the next
      // multiple of the interval.
      nextLabel = interval * ((time + interval) / interval);
      continue;
    }
    if (time < nextLabel) continue;
    // nextLabel moves forward by one interval per label, not to the current time.
    nextLabel += interval;
    // Time ticks are 3 pixels, at y 12 to 14, with the label above them starting at y 2.
    SetBlack(painter, i, 14);
    SetBlack(painter, i, 13);
    SetBlack(painter, i, 12);
    DrawLabel(painter, i, 2, TimeText(time));
  }
}
