// The command runner (see the header).
#include "gui/app/command_runner.h"

#include <QApplication>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <algorithm>

#include "core/edit/clip_store.h"
#include "gui/base/popup_progress.h"
#include "gui/base/progress_popup.h"
#include "gui/document/wavedesk_doc.h"
#include "gui/panes/clipboard_dlg.h"
#include "gui/panes/new_layer_dlg.h"

using namespace command_flags;

CommandState CCommandRunner::StateFor(const CWavedeskDoc* document) const {
  CommandState state;
  if (document == nullptr) return state;
  state.hasActiveChild = true;
  const CSound& sound = document->sound();
  state.selectionNonEmpty = sound.selectionStart != sound.selectionEnd;
  state.clipAvailable = m_clipboard != nullptr && m_clipboard->store().selected() >= 0;
  state.canUndo = document->history().CanUndo();
  state.canRedo = document->history().CanRedo();
  return state;
}

void CCommandRunner::ShowRefusal(EditResult result) const {
  const char* text = nullptr;
  switch (result) {
    case EditResult::kTooManyLayers:
      text = "You cannot have more than ten layers";
      break;
    case EditResult::kOutOfMemory:
      text = "Your System doesn't have the resources necessary to perform this operation";
      break;
    case EditResult::kCannotDelete:
      text = "You cannot delete this layer";
      break;
    default:
      return;
  }
  QMessageBox::warning(m_owner, QApplication::applicationName(), QString::fromLatin1(text));
}

namespace {

// The bytes an edit of `sound` may have to move.
uint64_t SoundBytes(const CSound& sound) {
  uint64_t bytes = 0;
  for (const auto& layer : sound.layers) bytes += layer->length();
  return bytes;
}

// The editor's operations report no progress of their own: the bar follows
// the time moving `bytes` takes at about a copy's pace, and waits short of
// the end. It fills `from` ... `to` of the window's bar.
class EstimatedProgress final : public ProgressReport {
 public:
  EstimatedProgress(ProgressReport& window, uint64_t bytes, int from, int to)
      : m_window(window), m_expectedMs(std::max(500.0, static_cast<double>(bytes) / 1.0e6)), m_from(from), m_to(to) {
    m_clock.start();
  }
  bool Poll(int) override {
    const double part = std::min(0.95, static_cast<double>(m_clock.elapsed()) / m_expectedMs);
    return m_window.Poll(m_from + static_cast<int>((m_to - m_from) * part));
  }

 private:
  ProgressReport& m_window;
  QElapsedTimer m_clock;
  double m_expectedMs;
  int m_from, m_to;
};

// Brings a poll's percentage into `from` ... `to` of the window's bar.
class PartProgress final : public ProgressReport {
 public:
  PartProgress(ProgressReport& window, int from, int to) : m_window(window), m_from(from), m_to(to) {}
  bool Poll(int percent) override { return m_window.Poll(m_from + (m_to - m_from) * std::clamp(percent, 0, 100) / 100); }

 private:
  ProgressReport& m_window;
  int m_from, m_to;
};

QString PlainName(const CommandInfo& command) {
  QString name = QString::fromLatin1(command.menuText).section(QLatin1Char('\t'), 0, 0);
  name.remove(QLatin1Char('&'));
  return name.isEmpty() ? QApplication::applicationName() : name;
}

}  // namespace

uint64_t CCommandRunner::s_longWorkBytes = CCommandRunner::kLongWorkBytes;
int CCommandRunner::s_longWorkShowAfterMs = 500;

bool CCommandRunner::Run(const CommandInfo& command, CWavedeskDoc* document) {
  if (document == nullptr || command.handler == nullptr || !command.enabled(StateFor(document))) return false;
  CommandContext context{document->editor(), {}, {}, {}, nullptr};
  const bool takesClip = command.has(kTakesClip);
  if (takesClip && m_clipboard == nullptr) return false;

  CPopupProgress progress(QObject::tr("Generating Wave"), QObject::tr("Generating..."), 300);
  if (command.has(kAsksNewLayer)) {
    // The limit is told before the dialog asks for anything.
    if (!document->sound().CanAddLayer()) {
      ShowRefusal(EditResult::kTooManyLayers);
      return false;
    }
    CNewLayerDlg dialog(m_owner);
    dialog.SetLayerName(QStringLiteral("Layer %1").arg(document->sound().layers.size() + 1));
    if (dialog.exec() != QDialog::Accepted) return false;
    context.parameters = dialog.Parameters();
    context.layerName = dialog.layerName().toStdString();
    context.progress = &progress;
  }

  // A long sound, or a long clip, is edited on a worker under the progress
  // window (shown once the edit has run for half a second); a short one at
  // once.
  uint64_t bytes = SoundBytes(document->sound());
  if (takesClip) {
    const int selected = m_clipboard->store().selected();
    if (selected >= 0) bytes += m_clipboard->store().rows()[static_cast<size_t>(selected)].byteCount;
  }
  // The commands that move samples (each stops playback first, but Copy,
  // which only reads, and Mix, which refuses to run while the sound plays).
  const bool movesSamples = command.has(kWaitCursor) || takesClip || command.id == CommandId::kUndo ||
                            command.id == CommandId::kRedo;
  const bool longWork = movesSamples && !command.has(kAsksNewLayer) && bytes >= s_longWorkBytes;
  if (longWork) return RunLong(command, *document, context, bytes);

  if (takesClip) {
    // The clip's block goes to the operation as it is: Paste copies from it
    // once, Mix makes it the new layer's.
    const ClipResult read = m_clipboard->store().GetSelectedClip(&context.clip.data, &context.clip.length);
    if (read == ClipResult::kOutOfMemory) {
      ShowRefusal(EditResult::kOutOfMemory);
      return false;
    }
    if (read != ClipResult::kOk) return false;
  }
  if (command.has(kWaitCursor)) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  const EditResult result = command.handler(context);
  if (command.has(kWaitCursor)) QGuiApplication::restoreOverrideCursor();
  if (result != EditResult::kDone) {
    ShowRefusal(result);
    return false;
  }
  if (command.has(kGivesClip) && m_clipboard != nullptr && !context.clip.empty()) {
    // A clip the manager cannot keep (no room in the temporary folder) is
    // not worth a message of its own: the edit itself is done.
    [[maybe_unused]] const bool kept = m_clipboard->AddCopiedClip(context.clip.data.get(), context.clip.length);
  }
  if (!command.has(kKeepsSound)) document->UpdateAllViews(UpdateHint::kAll);
  return true;
}

bool CCommandRunner::RunLong(const CommandInfo& command, CWavedeskDoc& document, CommandContext& context,
                             uint64_t bytes) {
  CPopupProgress window(PlainName(command), QObject::tr("Working..."), s_longWorkShowAfterMs);
  const auto cancelled = [&window] { return window.popup() != nullptr && window.popup()->IsCancelled(); };
  const bool givesClip = command.has(kGivesClip) && m_clipboard != nullptr;
  // Playback stops here, on the window's thread, not on the worker.
  if (!command.has(kKeepsSound) && command.id != CommandId::kMix) document.sound().Stop();

  const CActionHistory& history = document.history();
  const int32_t rowBefore = history.currentIndex();
  const size_t rowsBefore = history.rows().size();
  ClipResult read = ClipResult::kOk;
  EditResult result = EditResult::kNothingToDo;
  EstimatedProgress editing(window, bytes, 0, givesClip ? 50 : 100);
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  document.RunBusy(editing, [&] {
    if (command.has(kTakesClip)) {
      read = m_clipboard->store().GetSelectedClip(&context.clip.data, &context.clip.length);
      if (read != ClipResult::kOk) return;
    }
    result = command.handler(context);
  });
  if (result == EditResult::kDone && givesClip && !context.clip.empty() && !cancelled()) {
    PartProgress writing(window, 50, 100);
    [[maybe_unused]] const bool kept =
        m_clipboard->AddCopiedClip(context.clip.data.get(), context.clip.length, &writing);
  }
  context.clip = {};
  if (result == EditResult::kDone && cancelled()) {
    // The edit ran to its end; Cancel takes it back, so that the sound is
    // as it was and no Redo offers it again.
    const bool newRow = history.rows().size() > rowsBefore || history.currentIndex() != rowBefore;
    document.RunBusy(window, [&] {
      if (command.id == CommandId::kUndo) {
        (void)document.editor().Redo();
      } else if (command.id == CommandId::kRedo) {
        (void)document.editor().Undo();
      } else if (newRow) {
        (void)document.editor().Withdraw();
      }
    });
    result = EditResult::kCancelled;
  }
  QGuiApplication::restoreOverrideCursor();
  if (!command.has(kKeepsSound) || result == EditResult::kCancelled) document.UpdateAllViews(UpdateHint::kAll);
  if (read == ClipResult::kOutOfMemory) {
    ShowRefusal(EditResult::kOutOfMemory);
    return false;
  }
  if (result != EditResult::kDone) {
    ShowRefusal(result);
    return false;
  }
  return true;
}
