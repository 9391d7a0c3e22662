// The edit journal (see the header).
#include "core/edit/edit_journal.h"

#include <utility>

// Either way the records are dropped. The journal stays invalid until the next Mark.
void EditJournal::Enable(bool on) {
  m_enabled = on;
  GiveUp();
}

// Valid only while enabled, so Add ignores splices when the journal is off.
void EditJournal::Mark(uint64_t changeSerial) {
  GiveUp();
  m_covered = changeSerial;
  m_valid = m_enabled;
}

// m_covered is left as it is, so the next operation's `before` must still equal this serial.
bool EditJournal::Take(uint64_t changeSerial, std::vector<JournalSplice>* records) {
  if (!m_valid || m_covered != changeSerial) return false;
  *records = std::exchange(m_records, {});
  m_bytes = 0;
  m_settled = 0;
  return true;
}

void EditJournal::Add(JournalSplice splice) {
  if (!m_valid) return;
  m_added = true;
  m_bytes += splice.insertedLength;
  if (m_bytes > kLargestRecords) {
    GiveUp();
    return;
  }
  m_records.push_back(std::move(splice));
}

// Each record added since the last settle gets a copy of its layer's nodes now, and that copy
// counts toward the byte total.
void EditJournal::Settle(uint64_t before, uint64_t after, const NodesOf& nodesOf) {
  if (!m_added) return;
  m_added = false;
  if (!m_valid) return;
  // Changes between the last settled operation and this one were not ours.
  if (before != m_covered) {
    GiveUp();
    return;
  }
  for (size_t i = m_settled; i < m_records.size(); ++i) {
    const std::vector<EnvelopeNode>* nodes = nodesOf(m_records[i].layer);
    if (nodes == nullptr) {
      GiveUp();
      return;
    }
    m_records[i].nodes = *nodes;
    m_bytes += nodes->size() * sizeof(EnvelopeNode);
  }
  m_settled = m_records.size();
  m_covered = after;
}

void EditJournal::GiveUp() {
  m_valid = false;
  m_added = false;
  m_records.clear();
  m_settled = 0;
  m_bytes = 0;
}
