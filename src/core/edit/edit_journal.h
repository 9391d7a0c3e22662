// The byte edits made since the last whole copy of a document was taken,
// for whoever keeps the document's unsaved state (the crash-recovery copy):
// while every change since that copy was a byte edit of the journal (Cut,
// Paste, Crop, and the Undo and Redo of those), the records bring the copy
// up to date, and storing them costs what the edits changed. Any other
// change (an envelope node moved, a layer added, a tag typed, ...) makes the
// records useless: the next copy must be whole again.
//
// A journal nobody reads keeps nothing: it is off until enabled. Its
// records are capped; past the cap a whole copy costs no more, and the
// journal gives up until the next one.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/model/recovery_journal.h"

class EditJournal {
 public:
  static constexpr uint64_t kLargestRecords = uint64_t{256} << 20;

  void Enable(bool on);
  bool enabled() const { return m_enabled; }

  // A whole copy was taken when the document's change count stood at
  // `changeSerial`: the records start over from it.
  void Mark(uint64_t changeSerial);
  // Hands out the records since the mark and starts over from
  // `changeSerial`, the count now. False, with nothing handed out, when some
  // change since the mark is not in the records (a whole copy is needed).
  [[nodiscard]] bool Take(uint64_t changeSerial, std::vector<JournalSplice>* records);

  // For the editor. An operation adds the splices it made, then settles:
  // it took the change count from `before` to `after`, and `nodesOf` gives
  // the envelope each layer it changed has now.
  void Add(JournalSplice splice);
  using NodesOf = std::function<const std::vector<EnvelopeNode>*(int32_t layer)>;
  void Settle(uint64_t before, uint64_t after, const NodesOf& nodesOf);
  // A splice the journal cannot replay was made.
  void GiveUp();

  size_t size() const { return m_records.size(); }

 private:
  bool m_enabled = false;
  bool m_valid = false;
  bool m_added = false;        // records came since the last Settle
  size_t m_settled = 0;        // records before this index belong to settled operations
  uint64_t m_covered = 0;      // the change count the records bring a copy to
  uint64_t m_bytes = 0;
  std::vector<JournalSplice> m_records;
};
