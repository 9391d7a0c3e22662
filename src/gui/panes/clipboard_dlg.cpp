// The clipboard manager's bar: the list and its four buttons, the preview on
// the sound output, and the two directions of the system clipboard.
#include "gui/panes/clipboard_dlg.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMainWindow>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "core/edit/clip_columns.h"
#include "core/model/settings_record.h"
#include "gui/base/resource_ids.h"
#include "gui/base/clip_mime.h"
#include "gui/base/wavedesk_list_ctrl.h"

namespace {

// The bar's height when first shown: about six rows, so that it does not take
// the documents' room. The user can drag it taller.
constexpr int kFirstHeight = 170;

// Left, and any value not listed, aligns left. Every alignment is vertically centred.
Qt::Alignment AlignmentOf(ClipColumnAlignment alignment) {
  switch (alignment) {
    case ClipColumnAlignment::kRight:
      return Qt::AlignRight | Qt::AlignVCenter;
    case ClipColumnAlignment::kCentre:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    case ClipColumnAlignment::kLeft:
      break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

// Each button is named after its control id, with a standard style icon and no auto default.
QPushButton* MakeButton(int id, const QString& text, QStyle::StandardPixmap image, QWidget* parent) {
  auto* button = new QPushButton(parent->style()->standardIcon(image), text, parent);
  button->setObjectName(ControlName(id));
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// A null settings pointer falls back to DefaultSettings(). An empty folder makes the store use the
// system's temporary folder.
CClipboardDlg::CClipboardDlg(const SettingsRecord* settings, std::string folder, QWidget* parent)
    : QDockWidget(parent),
      m_settings(settings != nullptr ? settings : &DefaultSettings()),
      m_store(folder.empty() ? QDir::tempPath().toStdString() : std::move(folder)) {
  setObjectName(ControlName(IDD_CLIPBOARD));
  setWindowTitle(tr("Clipboard Manager"));
  // A bar of the main window's bottom edge: it neither floats, moves to
  // another edge nor closes itself; the View command shows and hides it.
  setFeatures(QDockWidget::NoDockWidgetFeatures);
  setAllowedAreas(Qt::BottomDockWidgetArea);

  auto* client = new QWidget(this);
  m_list = new CWavedeskListCtrl(client);
  m_list->setObjectName(ControlName(IDC_CLIP_LIST));
  // The four columns come from kClipColumns. The header alignments set next match those
  // RefreshList gives each cell.
  m_list->SetColumns({{kClipColumns[0].heading.data(), kClipColumns[0].width},
                      {kClipColumns[1].heading.data(), kClipColumns[1].width},
                      {kClipColumns[2].heading.data(), kClipColumns[2].width},
                      {kClipColumns[3].heading.data(), kClipColumns[3].width}});
  for (int column = 0; column < static_cast<int>(kClipColumns.size()); ++column)
    m_list->headerItem()->setTextAlignment(column, AlignmentOf(kClipColumns[column].alignment));
  m_list->SetGridLines(true);
  m_list->MeasureStripes();

  auto* clearAll = MakeButton(IDC_CLIP_CLEAR_ALL, tr("Clear All"), QStyle::SP_DialogResetButton, client);
  auto* remove = MakeButton(IDC_CLIP_REMOVE, tr("Remove"), QStyle::SP_TrashIcon, client);
  m_pasteButton = MakeButton(IDC_CLIP_PASTE, tr("Paste"), QStyle::SP_ArrowDown, client);
  m_previewButton = MakeButton(IDC_CLIP_PREVIEW, tr("Preview"), QStyle::SP_MediaPlay, client);

  // The stretch below the buttons keeps them at the top. The list's stretch factor of 1 gives it
  // all the spare width.
  auto* buttons = new QVBoxLayout;
  for (QPushButton* button : {clearAll, remove, m_pasteButton, m_previewButton}) buttons->addWidget(button);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(client);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(m_list, 1);
  layout->addLayout(buttons);
  setWidget(client);

  connect(clearAll, &QPushButton::clicked, this, &CClipboardDlg::OnClearAll);
  connect(remove, &QPushButton::clicked, this, &CClipboardDlg::OnRemove);
  connect(m_pasteButton, &QPushButton::clicked, this, &CClipboardDlg::OnPaste);
  connect(m_previewButton, &QPushButton::clicked, this, &CClipboardDlg::OnPreview);
  connect(m_list, &CWavedeskListCtrl::clickedAt, this, &CClipboardDlg::OnListClicked);
  // A right click selects the row just as a left click does; the point is ignored.
  connect(m_list, &CWavedeskListCtrl::rightClickedAt, this, [this](int row, const QPoint&) { OnListClicked(row); });
  // Keys move the highlight too; the clip Paste takes must be the one that
  // shows selected.
  connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
    // Selection changes made by RefreshList or ShowSelection are ignored, so the list's own
    // updates do not write back into the store.
    if (m_refreshing) return;
    const QList<QTreeWidgetItem*> chosen = m_list->selectedItems();
    if (!chosen.isEmpty()) m_store.Select(m_list->indexOfTopLevelItem(chosen.front()));
  });

  // The timer only polls whether the preview has ended. It runs only while a preview plays.
  m_previewTimer.setInterval(PreviewPlayer::kPollMilliseconds);
  connect(&m_previewTimer, &QTimer::timeout, this, &CClipboardDlg::OnPreviewTimer);

  // Copies made in other programs reach the store through this connection.
  if (QClipboard* clipboard = QGuiApplication::clipboard())
    connect(clipboard, &QClipboard::dataChanged, this, &CClipboardDlg::OnSystemClipboardChanged);
  // Paste and Preview start disabled unless the store already has a selected clip.
  UpdateButtons();
}

// Stopping the preview here halts the timer and the playback before the members go away.
CClipboardDlg::~CClipboardDlg() { StopPreview(); }

// shownChanged reports the state after the base call, so a listener sees the bar's real
// visibility.
void CClipboardDlg::setVisible(bool visible) {
  QDockWidget::setVisible(visible);
  emit shownChanged(!isHidden());
}

// Only the first sizing counts. m_sized is set in TakeHeight only when the parent is a
// QMainWindow, so under any other parent every show tries again.
void CClipboardDlg::showEvent(QShowEvent* event) {
  QDockWidget::showEvent(event);
  if (m_sized) return;
  TakeHeight(m_restoredSize.isValid() ? m_restoredSize.height() : kFirstHeight);
}

void CClipboardDlg::TakeHeight(int height) {
  if (auto* frame = qobject_cast<QMainWindow*>(parentWidget())) {
    m_sized = true;
    frame->resizeDocks({this}, {height}, Qt::Vertical);
  }
}

// Before the first show the size is only stored, and showEvent applies it. After that it takes
// effect at once.
void CClipboardDlg::RestoreSize(const QSize& size) {
  m_restoredSize = size;
  if (m_sized && size.isValid()) TakeHeight(size.height());
}

// A bar never sized reports the restored size, so a saved size survives a session in which the bar
// stayed hidden.
QSize CClipboardDlg::RememberedSize() const { return m_sized ? size() : m_restoredSize; }

// If the store refuses the clip, nothing changes and false is returned. Otherwise the list is
// rebuilt, the bar may be shown, and the newest clip is offered to the system clipboard.
bool CClipboardDlg::AddCopiedClip(const uint8_t* bytes, uint64_t length, ProgressReport* progress) {
  if (!m_store.AddClip(bytes, length, progress)) return false;
  RefreshList();
  if (m_settings->showClipboardOnCopy != 0) show();
  OfferNewestClip();
  return true;
}

// The front row is taken as the clip just added.
void CClipboardDlg::OfferNewestClip() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr || m_store.empty()) return;
  // The clip file is the complete wave file other programs expect, header
  // and all; it is read only when one of them asks.
  const ClipRow& newest = m_store.rows().front();
  QMimeData* mime = MakeWaveFileMimeData(QString::fromStdString(newest.path));
  if (mime == nullptr) return;
  // Known before the clipboard announces the change, which it may do at once.
  m_offered = mime;
  m_offeredPath = newest.path;
  m_offeredSize = QFileInfo(QString::fromStdString(newest.path)).size();
  clipboard->setMimeData(mime, QClipboard::Clipboard);
}

// The check skips an empty clipboard, a clipboard this application owns, and the very object it
// offered.
void CClipboardDlg::OnSystemClipboardChanged() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* mime = clipboard->mimeData(QClipboard::Clipboard);
  // Our own clip is listed already.
  if (mime == nullptr || clipboard->ownsClipboard() || (m_offered != nullptr && mime == m_offered)) return;
  // An empty result means the data holds no wave file. Content equal to the offered clip file,
  // back under another owner, is also skipped, so it is not listed twice.
  const QByteArray wave = WaveFileOf(mime);
  if (wave.isEmpty() || IsOurOfferedClip(wave)) return;
  // Data that is no wave file, or that cannot be written, is not listed.
  if (m_store.AddWaveFile(reinterpret_cast<const uint8_t*>(wave.constData()), static_cast<uint64_t>(wave.size())))
    RefreshList();
}

// The file is compared in 1 MiB (1 << 20 byte) chunks. For a 2.5 MiB wave the chunks start at 0, 1
// MiB and 2 MiB, and the last slice is 0.5 MiB long. A short or failed read gives an empty or
// shorter part and returns false.
bool CClipboardDlg::IsOurOfferedClip(const QByteArray& wave) const {
  // Only data of the very size is read back, so foreign clips cost nothing.
  if (wave.size() != m_offeredSize) return false;
  QFile file(QString::fromStdString(m_offeredPath));
  if (!file.open(QIODevice::ReadOnly)) return false;
  constexpr qint64 kChunk = 1 << 20;
  for (qint64 at = 0; at < wave.size(); at += kChunk) {
    const QByteArray part = file.read(kChunk);
    if (part.isEmpty() || part != QByteArrayView(wave).sliced(at, std::min(kChunk, wave.size() - at))) return false;
  }
  return true;
}

// The store's selection is set first, so the list and the emitted index both follow it.
void CClipboardDlg::PasteClip(int index) {
  m_store.Select(index);
  ShowSelection();
  OnPaste();
}

// The store changes first and the list is rebuilt from it. Removing acts on the store's selection.
void CClipboardDlg::OnClearAll() {
  m_store.ClearAll();
  RefreshList();
}

void CClipboardDlg::OnRemove() {
  m_store.Remove();
  RefreshList();
}

// Emits the store's selected index; the receiver does the pasting.
void CClipboardDlg::OnPaste() { emit pasteRequested(m_store.selected()); }

void CClipboardDlg::OnListClicked(int row) {
  // A click below the last row keeps the clip that was selected.
  m_store.Select(row);
  ShowSelection();
}

// A second press stops the preview. Starting needs a selected clip, an output device from
// m_outputSource, the clip's bytes and a player that reports playing. If any step fails, the
// button stays "Preview".
void CClipboardDlg::OnPreview() {
  if (IsPreviewing()) {
    StopPreview();
    return;
  }
  if (m_store.selected() < 0) return;
  SoundOutputDevice* device = m_outputSource ? m_outputSource() : nullptr;
  if (device == nullptr) return;
  SampleData bytes;
  uint64_t length = 0;
  if (m_store.GetSelectedClip(&bytes, &length) != ClipResult::kOk) return;
  if (m_preview.Play(device, bytes.get(), length) != PreviewStart::kPlaying) return;
  m_previewTimer.start();
  SetPreviewButton(true);
}

// When the poll sees the end, the button goes back to "Preview".
void CClipboardDlg::OnPreviewTimer() {
  if (m_preview.HasEnded()) StopPreview();
}

void CClipboardDlg::StopPreview() {
  m_previewTimer.stop();
  m_preview.Stop();
  SetPreviewButton(false);
}

// UpdateButtons follows, so Preview stays enabled as Stop while playing even with no clip
// selected.
void CClipboardDlg::SetPreviewButton(bool playing) {
  m_previewButton->setText(playing ? tr("Stop") : tr("Preview"));
  m_previewButton->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay));
  UpdateButtons();
}

// Every row is rebuilt from the store. The clip's path is kept in column 0's UserRole data.
// m_refreshing stays set through ShowSelection, and clipsChanged goes out after the flag is
// cleared.
void CClipboardDlg::RefreshList() {
  m_refreshing = true;
  m_list->clear();
  const QIcon icon = style()->standardIcon(QStyle::SP_MediaVolume);
  for (const ClipRow& row : m_store.rows()) {
    auto* item = new QTreeWidgetItem(m_list);
    for (int column = 0; column < static_cast<int>(kClipColumns.size()); ++column) {
      item->setText(column, QString::fromStdString(ClipColumnText(row, column)));
      item->setTextAlignment(column, AlignmentOf(kClipColumns[column].alignment));
    }
    item->setIcon(0, icon);
    item->setData(0, Qt::UserRole, QString::fromStdString(row.path));
  }
  ShowSelection();
  m_refreshing = false;
  emit clipsChanged();
}

// The flag is saved and restored rather than cleared, because RefreshList calls this while already
// refreshing. A selected index with no matching row yields a null item and clears the selection.
void CClipboardDlg::ShowSelection() {
  const bool refreshing = m_refreshing;
  m_refreshing = true;
  QTreeWidgetItem* item = m_store.selected() >= 0 ? m_list->topLevelItem(m_store.selected()) : nullptr;
  if (item != nullptr) {
    m_list->setCurrentItem(item);
    item->setSelected(true);
  } else {
    m_list->clearSelection();
  }
  m_refreshing = refreshing;
  UpdateButtons();
}

// Paste needs a selected clip. Preview also stays enabled while playing, so it can stop.
void CClipboardDlg::UpdateButtons() {
  const bool clip = m_store.selected() >= 0;
  m_pasteButton->setEnabled(clip);
  m_previewButton->setEnabled(clip || IsPreviewing());
}
