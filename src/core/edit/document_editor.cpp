// The operations that change a document (see the header).
#include "core/edit/document_editor.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Bytes in one frame of the working format. Lengths are rounded down to whole frames with `x /
// kFrameBytes * kFrameBytes`: with 4-byte frames, 10 bytes become 8.
constexpr uint64_t kFrameBytes = WorkingFormat().blockAlign;

// A zero length asks for one byte. MergeLayers relies on this: an empty sound still gets a
// non-null block for its merged layer.
SampleData NewBlock(uint64_t length) {
  return AllocateSamples(length == 0 ? 1 : length);
}

// Turns a byte position inside `layer` into a sound position by adding the layer's offset.
// ToSoundPosition then brings the sum into the positions a sound has.
int64_t ToSoundPositionIn(const CSoundLayer& layer, uint64_t position) {
  return ToSoundPosition(layer.offset + static_cast<int64_t>(position));
}

// Layer byte positions as the signed positions nodes and offsets use.
int64_t Signed(uint64_t position) { return static_cast<int64_t>(position); }

}  // namespace

// The history starts with a "New" row. It counts as saved only when the document is not modified.
// Every splice the history applies is passed to JournalSplices through the listener, which
// captures `this`.
DocumentEditor::DocumentEditor(SoundDocument& document, uint64_t spillThreshold)
    : m_document(document), m_history(spillThreshold) {
  m_history.Start(HistoryKind::kNew, !document.IsModified());
  m_history.SetSpliceListener([this](int32_t layerIndex, const CSoundLayer& layer, std::span<const AppliedSplice> steps) {
    JournalSplices(layerIndex, layer, steps);
  });
}

// Copies what each step inserted out of the layer as it is after all the steps. When a step cannot
// be replayed from those bytes, it gives up on the journal, so the next recovery copy must be
// whole.
void DocumentEditor::JournalSplices(int32_t layerIndex, const CSoundLayer& layer, std::span<const AppliedSplice> steps) {
  if (!m_journal.enabled()) return;
  for (size_t i = 0; i < steps.size(); ++i) {
    // A later step that moved or overwrote what an earlier one inserted
    // would make the bytes read below wrong for the earlier one.
    for (size_t later = i + 1; later < steps.size(); ++later) {
      // Example: step 0 inserts 8 bytes at 100. A later step starting at 104 (below 108), or
      // anywhere before 100, shifts or overwrites those bytes, so the journal gives up.
      if (steps[i].inserted != 0 && steps[later].start < steps[i].start + steps[i].inserted) {
        m_journal.GiveUp();
        return;
      }
    }
    JournalSplice record;
    record.layer = layerIndex;
    record.start = steps[i].start;
    record.removed = steps[i].removed;
    record.insertedLength = steps[i].inserted;
    if (record.insertedLength != 0) {
      // The bytes must lie inside the layer's current length, since they are read from it. A
      // single insert above the cap would fail in Add anyway.
      if (record.insertedLength > EditJournal::kLargestRecords || record.start + record.insertedLength > layer.length()) {
        m_journal.GiveUp();
        return;
      }
      record.inserted = AllocateSamples(record.insertedLength);
      if (record.inserted == nullptr) {
        m_journal.GiveUp();
        return;
      }
      std::memcpy(record.inserted.get(), layer.data() + record.start, record.insertedLength);
    }
    // Add may still give up once the journal's total passes kLargestRecords.
    m_journal.Add(std::move(record));
  }
}

// Takes the change serial when the operation begins. It is declared first in each operation, so
// its destructor runs last on every return path, early refusals included.
DocumentEditor::JournalledOperation::JournalledOperation(DocumentEditor& editor)
    : m_editor(editor), m_before(editor.m_document.changeSerial()) {}

DocumentEditor::JournalledOperation::~JournalledOperation() {
  CSound& sound = m_editor.sound();
  m_editor.m_journal.Settle(m_before, m_editor.m_document.changeSerial(),
                            [&sound](int32_t layer) -> const std::vector<EnvelopeNode>* {
                              if (layer < 0 || static_cast<size_t>(layer) >= sound.layers.size()) return nullptr;
                              return &sound.layers[static_cast<size_t>(layer)]->nodes;
                            });
}

// Restarts the history, then tells the observer, since the rows it shows have all changed.
void DocumentEditor::StartHistory(bool createdNew) {
  m_history.Start(createdNew ? HistoryKind::kNew : HistoryKind::kOpen, !m_document.IsModified());
  HistoryChanged();
}

void DocumentEditor::MarkSaved() {
  m_history.MarkSaved();
  HistoryChanged();
}

void DocumentEditor::HistoryChanged() { m_document.NotifyHistoryChanged(); }

// Forgetting the saved row means a later Undo or Redo can no longer report the document as saved.
// The observer is not notified.
void DocumentEditor::ChangedWithoutHistory() {
  m_history.ForgetSaved();
  m_document.SetModifiedFlag(true);
}

// Null for any index outside the layer list. The mouse and side-panel setters treat that as doing
// nothing.
CSoundLayer* DocumentEditor::LayerAt(int index) {
  CSound& s = sound();
  if (index < 0 || static_cast<size_t>(index) >= s.layers.size()) return nullptr;
  return s.layers[static_cast<size_t>(index)].get();
}

// The index is clamped before use, so a stale active index cannot read past the list.
bool DocumentEditor::SelectedRange(LayerRange* range) {
  CSound& s = sound();
  ClampActiveLayerIndex(s);
  CSoundLayer* layer = s.activeLayer();
  if (layer == nullptr) return false;
  *range = Selection::Of(s).InLayer(*layer);
  return true;
}

// The entry comes first. The document is marked modified and the observer told only when it
// succeeds. On false, the caller must undo its own change, as Mix and GenerateLayer do by popping
// the new layer.
bool DocumentEditor::Record(HistoryKind kind, int32_t layerIndex) {
  if (!m_history.AddAction(sound(), kind, layerIndex)) return false;
  m_document.SetModifiedFlag(true);
  HistoryChanged();
  return true;
}

// The history itself changes the active layer's bytes while it records the entry. On false,
// nothing is marked modified.
bool DocumentEditor::Splice(HistoryKind kind, std::span<const SpliceRequest> splices) {
  if (!m_history.AddSplices(sound(), kind, sound().activeLayerIndex, splices)) return false;
  m_document.SetModifiedFlag(true);
  HistoryChanged();
  return true;
}

// Reads only, so playback is not stopped. The block holds exactly the selected bytes, starting at
// the range's start inside the layer.
EditResult DocumentEditor::Copy(ClipBytes* clip) {
  LayerRange range;
  if (!SelectedRange(&range) || range.length() == 0) return EditResult::kNothingToDo;
  const CSoundLayer& layer = *sound().activeLayer();
  SampleData block = NewBlock(range.length());
  if (block == nullptr) return EditResult::kOutOfMemory;
  std::memcpy(block.get(), layer.data() + range.start, range.length());
  clip->data = std::move(block);
  clip->length = range.length();
  return EditResult::kDone;
}

// The bytes are copied into `clip` before the splice removes them. A failed copy returns before
// any history entry is made.
EditResult DocumentEditor::Cut(ClipBytes* clip) {
  const JournalledOperation journalled(*this);
  CSound& s = sound();
  LayerRange range;
  if (!SelectedRange(&range)) return EditResult::kNothingToDo;
  // Playback reads the block this changes.
  s.Stop();
  const uint64_t n = range.length();
  // An empty selection or a null clip skips the copy, but "Cut" is still recorded.
  if (n != 0 && clip != nullptr) {
    const EditResult copied = Copy(clip);
    if (copied != EditResult::kDone) return copied;
  }
  // The entry takes the cut bytes out of the layer and keeps them.
  const SpliceRequest cut{range.start, n, nullptr, 0};
  if (!Splice(HistoryKind::kCut, {&cut, 1})) return EditResult::kOutOfMemory;
  if (n == 0) return EditResult::kDone;
  CSoundLayer& layer = *s.activeLayer();
  // Nodes over the cut go, and later ones move left by its length. Cutting 400..800 moves a node
  // at 1000 to 600.
  layer.RemoveNodes(Signed(range.start), Signed(range.end));
  layer.ShiftNodes(Signed(range.start), -Signed(n));
  layer.RebuildSnapshot();
  // The cursor lands where the cut began, converted to a sound position.
  Selection::Cursor(ToSoundPositionIn(layer, range.start)).ApplyTo(s);
  return EditResult::kDone;
}

EditResult DocumentEditor::Paste(const uint8_t* clip, uint64_t length) {
  const JournalledOperation journalled(*this);
  CSound& s = sound();
  // Only whole frames: a partial one would shift every later sample.
  const uint64_t c = clip == nullptr ? 0 : length / kFrameBytes * kFrameBytes;
  LayerRange range;
  if (c == 0 || !SelectedRange(&range)) return EditResult::kNothingToDo;
  s.Stop();
  CSoundLayer& layer = *s.activeLayer();
  const uint64_t n = range.length();
  // The entry keeps the replaced bytes; the clip takes their place.
  const SpliceRequest paste{range.start, n, clip, c};
  if (!Splice(HistoryKind::kPaste, {&paste, 1})) return EditResult::kOutOfMemory;
  layer.RemoveNodes(Signed(range.start), Signed(range.end));
  // Later nodes move by what was inserted minus what was removed. Replacing 400 bytes with 1000
  // moves them 600 to the right.
  layer.ShiftNodes(Signed(range.start), Signed(c) - Signed(n));
  layer.RebuildSnapshot();
  // The new selection covers exactly the pasted bytes.
  Selection{ToSoundPositionIn(layer, range.start), ToSoundPositionIn(layer, range.start + c)}.ApplyTo(s);
  return EditResult::kDone;
}

// With a layer of 1000 bytes and a selection of 200..600, the tail 600..1000 goes first, then
// 0..200. Removing the head first would move the tail's start to 400.
EditResult DocumentEditor::Crop() {
  const JournalledOperation journalled(*this);
  CSound& s = sound();
  LayerRange range;
  if (!SelectedRange(&range)) return EditResult::kNothingToDo;
  s.Stop();
  const uint64_t n = range.length();
  CSoundLayer& layer = *s.activeLayer();
  const uint64_t length = layer.length();
  // The tail goes first, so that the head's position still holds; a crop of
  // nothing changes nothing but is still a row of the history.
  const SpliceRequest tailThenHead[2] = {{range.end, length - range.end, nullptr, 0}, {0, range.start, nullptr, 0}};
  const SpliceRequest nothing{range.start, 0, nullptr, 0};
  // An empty selection is recorded as a zero-length splice at the cursor, so "Crop" still appears
  // in the history.
  if (!Splice(HistoryKind::kCrop, n == 0 ? std::span<const SpliceRequest>(&nothing, 1) : tailThenHead))
    return EditResult::kOutOfMemory;
  if (n == 0) return EditResult::kDone;
  // Nodes outside the kept range go, and the rest move left by the head's length. In the example,
  // a node at 300 goes to 100.
  layer.RemoveNodes(0, Signed(range.start));
  layer.RemoveNodes(Signed(range.end), Signed(length));
  layer.ShiftNodes(0, -Signed(range.start));
  layer.RebuildSnapshot();
  Selection::Cursor(0).ApplyTo(s);
  return EditResult::kDone;
}

// Refuses while playing instead of stopping playback. Only whole frames count, but the block is
// kept whole.
EditResult DocumentEditor::Mix(ClipBytes clip) {
  CSound& s = sound();
  if (s.IsPlaying()) return EditResult::kPlaying;
  if (!s.CanAddLayer()) return EditResult::kTooManyLayers;
  const uint64_t c = clip.data == nullptr ? 0 : clip.length / kFrameBytes * kFrameBytes;
  if (c == 0) return EditResult::kNothingToDo;
  const int32_t index = static_cast<int32_t>(s.layers.size());
  // The layer takes the clip's block as it is; a partial frame at its end
  // lies beyond the layer's length.
  s.AppendLayer(std::string(), std::move(clip.data), c).offset = 0;
  // `index` is the new layer's index, since it was taken before the append. On failure, popping
  // the layer frees the clip's block with it.
  if (!Record(HistoryKind::kNewLayer, index)) {
    s.layers.pop_back();
    return EditResult::kOutOfMemory;
  }
  return EditResult::kDone;
}

// The mix is made before playback stops and before the entry is recorded. A failed allocation
// therefore leaves the history and the layers untouched.
EditResult DocumentEditor::MergeLayers() {
  CSound& s = sound();
  if (s.layers.empty()) return EditResult::kNothingToDo;
  const uint64_t length = s.GetLength();
  SampleData mixed = s.MixDown();
  // A null mix of a zero-length sound is no failure. A one-byte block gives the merged layer data
  // with length 0.
  if (mixed == nullptr && length == 0) mixed = NewBlock(0);
  if (mixed == nullptr) return EditResult::kOutOfMemory;
  s.Stop();
  // The Merge entry is recorded before the merged layer is appended.
  if (!Record(HistoryKind::kMerge, 0)) return EditResult::kOutOfMemory;
  s.AppendLayer("Merged Layer", std::move(mixed), length).offset = 0;
  // The old index may point past the single layer left.
  s.activeLayerIndex = 0;
  RepairActiveLayerAndSelection(s);
  return EditResult::kDone;
}

// Selects the active layer's whole span in sound positions, from its offset to its end.
EditResult DocumentEditor::SelectAll() {
  CSound& s = sound();
  ClampActiveLayerIndex(s);
  const CSoundLayer* layer = s.activeLayer();
  if (layer == nullptr) return EditResult::kNothingToDo;
  Selection::Range(layer->offset, layer->end()).ApplyTo(s);
  return EditResult::kDone;
}

EditResult DocumentEditor::AddBlankLayer() { return GenerateLayer(BlankLayerParameters(), std::string()); }

// The cancelled flag separates a cancel from a failed render. A non-empty `name` replaces the
// generated layer's name.
EditResult DocumentEditor::GenerateLayer(const GeneratorParameters& parameters, const std::string& name,
                                         ProgressReport* progress) {
  CSound& s = sound();
  if (!s.CanAddLayer()) return EditResult::kTooManyLayers;
  bool cancelled = false;
  if (!s.AddGeneratedLayer(parameters, progress, &cancelled)) {
    return cancelled ? EditResult::kCancelled : EditResult::kOutOfMemory;
  }
  if (!name.empty()) s.layers.back()->name = name;
  // The generated layer is the last one. If the entry fails, it is removed again.
  if (!Record(HistoryKind::kNewLayer, static_cast<int32_t>(s.layers.size()) - 1)) {
    s.layers.pop_back();
    return EditResult::kOutOfMemory;
  }
  return EditResult::kDone;
}

// Index 0 is refused, so `index - 1` is always a layer. Deleting layer 2 makes layer 1 active.
EditResult DocumentEditor::DeleteLayer() {
  CSound& s = sound();
  const int32_t index = s.activeLayerIndex;
  if (index <= 0 || index >= static_cast<int32_t>(s.layers.size())) return EditResult::kCannotDelete;
  s.Stop();
  // The entry takes the layer out of the list and keeps it whole.
  if (!Record(HistoryKind::kRemoveLayer, index)) return EditResult::kOutOfMemory;
  s.activeLayerIndex = index - 1;
  return EditResult::kDone;
}

EditResult DocumentEditor::InsertNode() {
  CSound& s = sound();
  LayerRange range;
  if (!SelectedRange(&range)) return EditResult::kNothingToDo;
  s.Stop();
  // The node goes at the selection start, relative to the layer.
  s.activeLayer()->AddNode(Signed(range.start));
  // No history entry, but the document has changed and must be saved.
  ChangedWithoutHistory();
  return EditResult::kDone;
}

EditResult DocumentEditor::RemoveAllNodes() {
  CSound& s = sound();
  ClampActiveLayerIndex(s);
  CSoundLayer* layer = s.activeLayer();
  if (layer == nullptr) return EditResult::kNothingToDo;
  s.Stop();
  // Spans the whole layer, so every node goes.
  layer->RemoveNodes(0, Signed(layer->length()));
  ChangedWithoutHistory();
  return EditResult::kDone;
}

// Modified follows the saved row. After save, edit, undo, the document is unmodified again.
EditResult DocumentEditor::Undo() {
  const JournalledOperation journalled(*this);
  if (!m_history.CanUndo()) return EditResult::kNothingToDo;
  if (!m_history.UndoAction(sound())) return EditResult::kOutOfMemory;
  m_document.SetModifiedFlag(!m_history.AtSavedRow());
  HistoryChanged();
  return EditResult::kDone;
}

EditResult DocumentEditor::Redo() {
  const JournalledOperation journalled(*this);
  if (!m_history.CanRedo()) return EditResult::kNothingToDo;
  if (!m_history.RedoAction(sound())) return EditResult::kOutOfMemory;
  m_document.SetModifiedFlag(!m_history.AtSavedRow());
  HistoryChanged();
  return EditResult::kDone;
}

// The bytes as they were are copied out and the effect runs in place. Then the history gets those
// old bytes. If recording fails, they are written back, so the layer is left as it was.
EditResult DocumentEditor::ApplyEffect(HistoryKind kind, const FrameEffect& effect) {
  const JournalledOperation journalled(*this);
  CSound& s = sound();
  LayerRange range;
  if (!SelectedRange(&range)) return EditResult::kNothingToDo;
  CSoundLayer& layer = *s.activeLayer();
  uint64_t start = range.start;
  // Only whole frames reach the effect. An empty selection falls back to the whole layer from byte
  // 0.
  uint64_t length = range.length() / kFrameBytes * kFrameBytes;
  if (length == 0) {
    start = 0;
    length = layer.length() / kFrameBytes * kFrameBytes;
  }
  if (length == 0) return EditResult::kNothingToDo;
  // Playback reads the samples this changes.
  s.Stop();
  SampleData before = AllocateSamples(length);
  if (before == nullptr) return EditResult::kOutOfMemory;
  std::memcpy(before.get(), layer.data() + start, length);
  // The effect gets the frame count, not bytes: 8 bytes of 4-byte frames are 2 frames.
  effect(reinterpret_cast<int16_t*>(layer.data() + start), static_cast<size_t>(length / kFrameBytes));
  layer.MarkDataChanged();
  if (!m_history.AddInPlace(s, kind, s.activeLayerIndex, start, before, length)) {
    std::memcpy(layer.data() + start, before.get(), length);
    layer.MarkDataChanged();
    return EditResult::kOutOfMemory;
  }
  m_document.SetModifiedFlag(true);
  HistoryChanged();
  return EditResult::kDone;
}

// Like Undo, except the history also drops the row, so Redo cannot bring it back.
EditResult DocumentEditor::Withdraw() {
  const JournalledOperation journalled(*this);
  if (!m_history.CanUndo()) return EditResult::kNothingToDo;
  if (!m_history.WithdrawAction(sound())) return EditResult::kOutOfMemory;
  m_document.SetModifiedFlag(!m_history.AtSavedRow());
  HistoryChanged();
  return EditResult::kDone;
}

void DocumentEditor::Select(Selection selection) { selection.ApplyTo(sound()); }

bool DocumentEditor::ActivateLayer(int index, SelectionOnActivate rule) {
  return ::ActivateLayer(sound(), index, rule);
}

// Position is clamped with min first, then max, so the lower neighbour wins if the bounds cross.
// With neighbours at 100 and 300, a request of 500 gives 300 and -5 gives 100.
EnvelopeNode DocumentEditor::MoveNode(int layerIndex, size_t node, int64_t position, double level) {
  CSoundLayer* layer = LayerAt(layerIndex);
  if (layer == nullptr || node >= layer->nodes.size()) return {};
  std::vector<EnvelopeNode>& nodes = layer->nodes;
  // The first node stays at or after the layer's first byte, the last at or
  // before its last frame, every other between its neighbours.
  const int64_t lowest = node == 0 ? 0 : nodes[node - 1].position;
  // For the last node, the bound is the start of the last frame. A 1000-byte layer with 4-byte
  // frames gives 996.
  const int64_t highest = node + 1 == nodes.size()
                              ? static_cast<int64_t>(layer->length()) - static_cast<int64_t>(kFrameBytes)
                              : nodes[node + 1].position;
  const EnvelopeNode moved{std::clamp(level, -1.0, 1.0), std::max(std::min(position, highest), lowest)};
  // Only a real change marks the document. The return is always the node as stored.
  if (moved.position != nodes[node].position || moved.level != nodes[node].level) {
    nodes[node] = moved;
    ChangedWithoutHistory();
  }
  return nodes[node];
}

void DocumentEditor::RemoveNode(int layerIndex, size_t node) {
  CSoundLayer* layer = LayerAt(layerIndex);
  if (layer == nullptr || node >= layer->nodes.size()) return;
  layer->RemoveNode(node);
  ChangedWithoutHistory();
}

// Returns 0 for a missing layer. Otherwise the return is the offset after ToSoundPosition.
int64_t DocumentEditor::MoveLayer(int layerIndex, int64_t offset) {
  CSoundLayer* layer = LayerAt(layerIndex);
  if (layer == nullptr) return 0;
  const int64_t placed = ToSoundPosition(offset);
  // The selection shifts by the real move. Going from 1000 to 1500 moves it 500 to the right.
  const int64_t moved = placed - layer->offset;
  if (moved == 0) return placed;
  layer->offset = placed;
  Selection::Of(sound()).MovedBy(moved).ApplyTo(sound());
  ChangedWithoutHistory();
  return placed;
}

void DocumentEditor::RenameLayer(int layerIndex, const std::string& name) {
  CSoundLayer* layer = LayerAt(layerIndex);
  if (layer == nullptr || layer->name == name) return;
  layer->name = name;
  ChangedWithoutHistory();
}

// The envelope flag is stored as 0 or 1 and compared in that form. Nothing is marked unless some
// field differs.
void DocumentEditor::SetLayerLook(int layerIndex, const LayerLook& look) {
  CSoundLayer* layer = LayerAt(layerIndex);
  if (layer == nullptr) return;
  const auto envelopeOn = static_cast<uint8_t>(look.envelopeOn ? 1 : 0);
  if (look.name == layer->name && look.waveColor == layer->waveColor && look.envelopeColor == layer->envelopeColor &&
      envelopeOn == layer->envelopeOn)
    return;
  layer->name = look.name;
  layer->waveColor = look.waveColor;
  layer->envelopeColor = look.envelopeColor;
  layer->envelopeOn = envelopeOn;
  ChangedWithoutHistory();
}

// Tags outside 0..kTagCount-1 are ignored. An empty text is stored as kEmptyTag, and an unchanged
// value marks nothing.
void DocumentEditor::SetTag(int tag, const std::string& text) {
  if (tag < 0 || tag >= kTagCount) return;
  const std::string value = text.empty() ? std::string(kEmptyTag) : text;
  std::string& stored = sound().tags[static_cast<size_t>(tag)];
  if (stored == value) return;
  stored = value;
  ChangedWithoutHistory();
}
