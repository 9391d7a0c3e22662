// One entry of a document's action history: what an edit is about to
// destroy, kept so that undo and redo can exchange it with the sound. The
// entry's kind decides, through one small table, its name, its icon and how
// it is exchanged: ranges of a layer's bytes with its envelope nodes (Cut,
// Crop, Paste), a layer object (Remove Layer, and New Layer while undone) or
// the whole layer list (Merge). The saved state is a variant of those three,
// each owned as what it is, so dropping an entry frees layers as layers.
//
// A byte edit is kept as splices: a range of the layer and the bytes that
// stand in for it. Applying a splice exchanges the two, so the entry keeps
// only what the edit removed (a Cut of one second of an hour keeps one
// second), and the same step undoes and redoes it. Each application moves
// every byte of the layer at most once: the removed range out, the bytes
// behind it along, the kept bytes in.
#pragma once

#include <cstdint>
#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "core/edit/saved_bytes.h"
#include "core/model/envelope_node.h"
#include "core/model/sound.h"

// The kinds of history rows.
enum class HistoryKind {
  kOpen,         // the first row of a document read from a file
  kNew,          // the first row of a document made by the program
  kCut,
  kCrop,
  kPaste,
  kNewLayer,     // Mix, Add Blank Layer, Generate Layer
  kRemoveLayer,  // Delete Layer
  kMerge,
  // The effects: each changes the samples of a range in place.
  kAmplify,
  kNormalize,
  kFadeIn,
  kFadeOut,
  kReverse,
  kInvert,
  kSilence,
  kRemoveDc,
};

// How undo and redo treat an entry.
enum class HistoryExchange {
  kNone,         // the first row: nothing to exchange
  kLayerBytes,   // swap the layer's bytes, length and nodes
  kNewLayer,     // undo takes the last layer out; redo appends it again
  kRemoveLayer,  // undo puts the layer back at its index; redo takes it out
  kLayerList,    // swap the whole layer list
};

// One range of a layer to exchange, as an edit asks for it: the
// `removedLength` bytes at `start` give way to `insertedLength` bytes from
// `inserted` (which may be null when nothing is inserted).
struct SpliceRequest {
  uint64_t start = 0;
  uint64_t removedLength = 0;
  const uint8_t* inserted = nullptr;
  uint64_t insertedLength = 0;
};

// One step of a byte exchange as it was applied to its layer: at `start`,
// `removed` bytes gave way to `inserted` bytes (which stand at `start` once
// the exchange is done, unless a later step moved them).
struct AppliedSplice {
  uint64_t start = 0;
  uint64_t removed = 0;
  uint64_t inserted = 0;
};
// Told of every byte exchange an entry makes (recording, undo, redo), after
// it succeeded: the layer's index, the layer as it now is, and the steps.
using SpliceListener =
    std::function<void(int32_t layerIndex, const CSoundLayer& layer, std::span<const AppliedSplice> steps)>;

struct HistoryKindInfo {
  HistoryKind kind;
  std::string_view name;  // the row's text and the Undo/Redo menu suffix
  int icon;               // index into the side panel's history images
  HistoryExchange exchange;
};

// The row of the kind table for `kind`.
const HistoryKindInfo& InfoFor(HistoryKind kind);

class CHistoryAction {
 public:
  CHistoryAction(HistoryKind kind, int32_t layerIndex, uint64_t spillThreshold);
  virtual ~CHistoryAction();

  CHistoryAction(const CHistoryAction&) = delete;
  CHistoryAction& operator=(const CHistoryAction&) = delete;

  // Saves the state the edit will change. For kRemoveLayer the layer leaves
  // the sound's list and is held here; for kLayerList every layer does; for
  // kLayerBytes the whole layer is kept. False when the bytes could not be
  // kept (then the sound is unchanged).
  [[nodiscard]] bool Record(CSound& sound);
  // A byte edit made by the entry itself: saves the layer's envelope, then
  // applies `splices` in order (positions as the layer stands when each is
  // applied). False, with the sound unchanged, when one cannot be made.
  [[nodiscard]] bool RecordSplices(CSound& sound, std::span<const SpliceRequest> splices);
  // A byte edit already made in place: the `length` bytes at `start` of the
  // layer were changed, and `before` holds them as they were (the entry
  // takes it over, the only copy it keeps). False when there is no such
  // layer or range; `before` is then left with the caller.
  [[nodiscard]] bool RecordInPlace(CSound& sound, uint64_t start, SampleData& before, uint64_t length);
  // The exchanges. False, with the sound unchanged, when saved bytes cannot
  // be read back or a block cannot be allocated.
  [[nodiscard]] bool Undo(CSound& sound);
  [[nodiscard]] bool Redo(CSound& sound);

  // The listener told of this entry's byte exchanges (null: none). It must
  // outlive the entry.
  void SetListener(const SpliceListener* listener) { m_listener = listener; }

  HistoryKind kind() const { return m_kind; }
  HistoryExchange exchange() const { return InfoFor(m_kind).exchange; }
  int32_t layerIndex() const { return m_layerIndex; }
  // Byte length of the saved copy (the bytes kept for a byte edit; 16 for a
  // layer list, the size of the list record it once was).
  uint64_t length() const { return m_length; }
  // The saved state; empty values for the kinds that keep another. For a
  // byte edit, the bytes of its first splice.
  const SavedBytes* savedBytes() const;
  const std::vector<EnvelopeNode>* savedNodes() const;
  const CSoundLayer* savedLayer() const;
  const std::vector<std::unique_ptr<CSoundLayer>>* savedLayers() const;

 private:
  // A range of the layer and the bytes that stand in for it now.
  struct Splice {
    uint64_t start = 0;
    uint64_t lengthInLayer = 0;
    SavedBytes bytes;
  };
  // A layer's ranges and envelope (Cut, Crop, Paste).
  struct LayerBytes {
    std::array<Splice, 2> splices;  // Crop takes two: the tail, then the head
    size_t count = 0;
    std::vector<EnvelopeNode> nodes;
  };
  // A layer out of the list (Remove Layer; New Layer while undone).
  struct OneLayer {
    std::unique_ptr<CSoundLayer> layer;
  };
  // The whole list (Merge).
  struct LayerList {
    std::vector<std::unique_ptr<CSoundLayer>> layers;
  };

  bool ExchangeBytes(CSound& sound, LayerBytes& saved, bool forward);
  bool ApplySplice(CSoundLayer& layer, Splice& splice);
  bool TakeLayerOut(CSound& sound, size_t index);
  bool PutLayerBack(CSound& sound, size_t index);

  HistoryKind m_kind;
  int32_t m_layerIndex;
  uint64_t m_spillThreshold;
  uint64_t m_length = 0;
  const SpliceListener* m_listener = nullptr;
  std::variant<std::monostate, LayerBytes, OneLayer, LayerList> m_saved;
};
