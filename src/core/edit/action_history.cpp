// The rows of a document's action history and the moves through them.
#include "core/edit/action_history.h"

#include <cstdio>

namespace {

// Reads the wall clock and turns it into local broken-down time; it is the clock each history
// starts with.
std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

// Worked example: tm_hour 13, tm_min 5, tm_sec 9 gives hour 1 and "PM", so "1:05:09 PM"; tm_hour
// 12 stays 12 and also gets "PM". The 32-byte buffer holds any such text.
std::string FormatHistoryTime(const std::tm& time) {
  const int hour = time.tm_hour > 12 ? time.tm_hour - 12 : time.tm_hour;
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d:%02d %s", hour, time.tm_min, time.tm_sec,
                time.tm_hour >= 12 ? "PM" : "AM");
  return text;
}

// Every action the history creates is given m_spillThreshold; SetClock can later replace LocalNow.
CActionHistory::CActionHistory(uint64_t spillThreshold) : m_spillThreshold(spillThreshold), m_clock(LocalNow) {}

// Erases rows m_current + 1 to the end; with m_current at -1 that is every row.
void CActionHistory::DeleteRowsAfterCurrent() {
  // Rows own their saved state as what it is: a discarded "Merge" row frees
  // the layers of the list it held, a "Remove Layer" row its layer.
  m_rows.erase(m_rows.begin() + (m_current + 1), m_rows.end());
}

// UndoAction has already lowered m_current, so the deletion takes the withdrawn row together with
// any rows after it; when the undo fails nothing is deleted.
bool CActionHistory::WithdrawAction(CSound& sound) {
  if (!UndoAction(sound)) return false;
  DeleteRowsAfterCurrent();
  return true;
}

// Serials restart at 1, so the first row gets serial 1; MarkSaved must come after Insert, when
// m_current is 0 and names that row.
void CActionHistory::Start(HistoryKind first, bool saved) {
  m_rows.clear();
  m_current = -1;
  m_savedSerial = 0;
  m_nextSerial = 1;
  Insert(first, nullptr);
  if (saved) MarkSaved();
}

// The three Add methods share one pattern: a fresh action with the history's spill threshold and
// listener, and a row only when recording succeeded, so a failure leaves the rows and the current
// index untouched.
bool CActionHistory::AddAction(CSound& sound, HistoryKind kind, int32_t layerIndex) {
  auto action = std::make_unique<CHistoryAction>(kind, layerIndex, m_spillThreshold);
  action->SetListener(&m_listener);
  if (!action->Record(sound)) return false;
  Insert(kind, std::move(action));
  return true;
}

bool CActionHistory::AddSplices(CSound& sound, HistoryKind kind, int32_t layerIndex,
                                std::span<const SpliceRequest> splices) {
  auto action = std::make_unique<CHistoryAction>(kind, layerIndex, m_spillThreshold);
  action->SetListener(&m_listener);
  if (!action->RecordSplices(sound, splices)) return false;
  Insert(kind, std::move(action));
  return true;
}

bool CActionHistory::AddInPlace(CSound& sound, HistoryKind kind, int32_t layerIndex, uint64_t start,
                                SampleData& before, uint64_t length) {
  auto action = std::make_unique<CHistoryAction>(kind, layerIndex, m_spillThreshold);
  action->SetListener(&m_listener);
  if (!action->RecordInPlace(sound, start, before, length)) return false;
  Insert(kind, std::move(action));
  return true;
}

void CActionHistory::Insert(HistoryKind kind, std::unique_ptr<CHistoryAction> action) {
  // This count is taken before the redo rows go. Example: ten rows with current 4 keep rows 0 to
  // 4, then lose row 0 as well, and the new row lands at index 4, giving five rows; with current 9
  // the result is again ten rows.
  const size_t before = m_rows.size();
  DeleteRowsAfterCurrent();
  // The oldest row leaves whenever ten existed, even if the discarded redo
  // rows already made room.
  if (before == kMaximumRows) {
    m_rows.erase(m_rows.begin());
    --m_current;
  }
  HistoryRow row;
  row.kind = kind;
  row.timeText = FormatHistoryTime(m_clock());
  row.action = std::move(action);
  // Serials only grow, so m_savedSerial still names the saved row after older rows shift out, and
  // matches nothing once that row itself is erased.
  row.serial = m_nextSerial++;
  m_rows.insert(m_rows.begin() + (m_current + 1), std::move(row));
  ++m_current;
}

void CActionHistory::MarkSaved() {
  // With no rows, m_current is -1 and 0 is stored, which means no saved row.
  m_savedSerial = m_current >= 0 ? m_rows[static_cast<size_t>(m_current)].serial : 0;
}

bool CActionHistory::AtSavedRow() const {
  return m_savedSerial != 0 && m_current >= 0 && m_rows[static_cast<size_t>(m_current)].serial == m_savedSerial;
}

bool CActionHistory::UndoAction(CSound& sound) {
  // CanUndo needs m_current above 0, so the first row, which holds no action, is never undone;
  // playback stops before any bytes are exchanged.
  if (!CanUndo()) return false;
  sound.Stop();
  CHistoryAction* action = m_rows[static_cast<size_t>(m_current)].action.get();
  if (action == nullptr || !action->Undo(sound)) return false;
  RepairActiveLayerAndSelection(sound);
  // The index moves only after a successful undo, so a failure leaves it on the same row.
  --m_current;
  return true;
}

bool CActionHistory::RedoAction(CSound& sound) {
  if (!CanRedo()) return false;
  sound.Stop();
  // Redo works on the row after the current one, which is the row the last undo stepped back from.
  CHistoryAction* action = m_rows[static_cast<size_t>(m_current + 1)].action.get();
  if (action == nullptr || !action->Redo(sound)) return false;
  RepairActiveLayerAndSelection(sound);
  ++m_current;
  return true;
}

std::string CActionHistory::UndoLabel() const {
  // Without a row to undo, the label carries no action name.
  if (!CanUndo()) return "&Undo\tCtrl+Z";
  return "&Undo - " + m_rows[static_cast<size_t>(m_current)].name() + "\tCtrl+Z";
}

std::string CActionHistory::RedoLabel() const {
  if (!CanRedo()) return "&Redo\tCtrl+Y";
  return "&Redo - " + m_rows[static_cast<size_t>(m_current + 1)].name() + "\tCtrl+Y";
}
