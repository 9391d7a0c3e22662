// The kind table and the saved state of one history entry with its
// exchanges (see the header).
#include "core/edit/history_action.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

// The icons are the side panel's history images; Crop shares Cut's, and
// the effects share one.
constexpr std::array<HistoryKindInfo, 16> kKinds = {{
    {HistoryKind::kOpen, "Open", 1, HistoryExchange::kNone},
    {HistoryKind::kNew, "New", 2, HistoryExchange::kNone},
    {HistoryKind::kCut, "Cut", 3, HistoryExchange::kLayerBytes},
    {HistoryKind::kCrop, "Crop", 3, HistoryExchange::kLayerBytes},
    {HistoryKind::kPaste, "Paste", 4, HistoryExchange::kLayerBytes},
    {HistoryKind::kNewLayer, "New Layer", 5, HistoryExchange::kNewLayer},
    {HistoryKind::kRemoveLayer, "Remove Layer", 6, HistoryExchange::kRemoveLayer},
    {HistoryKind::kMerge, "Merge", 7, HistoryExchange::kLayerList},
    {HistoryKind::kAmplify, "Amplify", 8, HistoryExchange::kLayerBytes},
    {HistoryKind::kNormalize, "Normalize", 8, HistoryExchange::kLayerBytes},
    {HistoryKind::kFadeIn, "Fade In", 8, HistoryExchange::kLayerBytes},
    {HistoryKind::kFadeOut, "Fade Out", 8, HistoryExchange::kLayerBytes},
    {HistoryKind::kReverse, "Reverse", 8, HistoryExchange::kLayerBytes},
    {HistoryKind::kInvert, "Invert", 8, HistoryExchange::kLayerBytes},
    {HistoryKind::kSilence, "Silence", 8, HistoryExchange::kLayerBytes},
    {HistoryKind::kRemoveDc, "Remove DC Offset", 8, HistoryExchange::kLayerBytes},
}};

CSoundLayer* LayerAt(CSound& sound, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= sound.layers.size()) return nullptr;
  return sound.layers[static_cast<size_t>(index)].get();
}

}  // namespace

const HistoryKindInfo& InfoFor(HistoryKind kind) {
  for (const HistoryKindInfo& info : kKinds) {
    if (info.kind == kind) return info;
  }
  return kKinds.front();
}

CHistoryAction::CHistoryAction(HistoryKind kind, int32_t layerIndex, uint64_t spillThreshold)
    : m_kind(kind), m_layerIndex(layerIndex), m_spillThreshold(spillThreshold) {}

CHistoryAction::~CHistoryAction() = default;

const SavedBytes* CHistoryAction::savedBytes() const {
  const auto* saved = std::get_if<LayerBytes>(&m_saved);
  return saved != nullptr ? &saved->splices[0].bytes : nullptr;
}

const std::vector<EnvelopeNode>* CHistoryAction::savedNodes() const {
  const auto* saved = std::get_if<LayerBytes>(&m_saved);
  return saved != nullptr ? &saved->nodes : nullptr;
}

const CSoundLayer* CHistoryAction::savedLayer() const {
  const auto* saved = std::get_if<OneLayer>(&m_saved);
  return saved != nullptr ? saved->layer.get() : nullptr;
}

const std::vector<std::unique_ptr<CSoundLayer>>* CHistoryAction::savedLayers() const {
  const auto* saved = std::get_if<LayerList>(&m_saved);
  return saved != nullptr ? &saved->layers : nullptr;
}

bool CHistoryAction::Record(CSound& sound) {
  switch (exchange()) {
    case HistoryExchange::kNone:
      return true;
    case HistoryExchange::kLayerBytes: {
      CSoundLayer* layer = LayerAt(sound, m_layerIndex);
      if (layer == nullptr) return false;
      // The whole layer, for an edit the caller makes afterwards: one
      // splice over all of it, to be exchanged by the first undo.
      LayerBytes& saved = m_saved.emplace<LayerBytes>();
      Splice& whole = saved.splices[0];
      if (!whole.bytes.Store(layer->data(), layer->length(), m_spillThreshold)) {
        m_saved = std::monostate{};
        return false;
      }
      whole.lengthInLayer = layer->length();
      saved.count = 1;
      saved.nodes = layer->nodes;
      m_length = layer->length();
      return true;
    }
    case HistoryExchange::kNewLayer: {
      // The new layer is already in the list; undo is what takes it out, so
      // nothing of it needs keeping now.
      const CSoundLayer* layer = LayerAt(sound, m_layerIndex);
      m_length = layer == nullptr ? 0 : layer->length();
      m_saved = OneLayer{};
      return true;
    }
    case HistoryExchange::kRemoveLayer:
      if (LayerAt(sound, m_layerIndex) == nullptr) return false;
      m_saved = OneLayer{};
      (void)TakeLayerOut(sound, static_cast<size_t>(m_layerIndex));
      m_length = savedLayer()->length();
      return true;
    case HistoryExchange::kLayerList: {
      m_saved.emplace<LayerList>().layers = std::move(sound.layers);
      sound.layers.clear();
      m_length = 16;
      return true;
    }
  }
  return false;
}

bool CHistoryAction::RecordSplices(CSound& sound, std::span<const SpliceRequest> requests) {
  CSoundLayer* layer = LayerAt(sound, m_layerIndex);
  if (layer == nullptr || requests.empty() || requests.size() > LayerBytes().splices.size()) return false;
  LayerBytes& saved = m_saved.emplace<LayerBytes>();
  for (const SpliceRequest& request : requests) {
    Splice& splice = saved.splices[saved.count++];
    splice.start = request.start;
    splice.lengthInLayer = request.removedLength;
    if (!splice.bytes.Store(request.inserted, request.insertedLength, m_spillThreshold)) {
      m_saved = std::monostate{};
      return false;
    }
  }
  // The envelope as it was (the exchange swaps two equal lists); the edit
  // changes the layer's own list afterwards.
  saved.nodes = layer->nodes;
  if (!ExchangeBytes(sound, saved, true)) {
    m_saved = std::monostate{};
    return false;
  }
  return true;
}

bool CHistoryAction::RecordInPlace(CSound& sound, uint64_t start, SampleData& before, uint64_t length) {
  CSoundLayer* layer = LayerAt(sound, m_layerIndex);
  if (layer == nullptr || start > layer->length() || length > layer->length() - start) return false;
  LayerBytes& saved = m_saved.emplace<LayerBytes>();
  Splice& splice = saved.splices[saved.count++];
  splice.start = start;
  splice.lengthInLayer = length;
  // Kept in memory like a whole layer's block: the allocator already puts
  // a large block in a file when memory is short.
  splice.bytes.Adopt(std::move(before), length, UINT64_MAX);
  saved.nodes = layer->nodes;
  m_length = length;
  if (m_listener != nullptr && *m_listener) {
    const AppliedSplice step{start, length, length};
    (*m_listener)(m_layerIndex, *layer, std::span<const AppliedSplice>(&step, 1));
  }
  return true;
}

bool CHistoryAction::ApplySplice(CSoundLayer& layer, Splice& splice) {
  const uint64_t length = layer.length();
  const uint64_t start = splice.start, out = splice.lengthInLayer, in = splice.bytes.length();
  if (start > length || out > length - start) return false;
  const uint64_t newLength = length - out + in;

  // The whole layer: the blocks change hands, nothing is copied. The entry
  // then holds the only copy of those bytes, so keeping it in memory costs
  // no more than the layer did; writing it out would cost a pass over it.
  // (The allocator already puts a block in a file when memory is short.)
  if (start == 0 && out == length) {
    SampleData kept;
    if (!splice.bytes.Take(&kept)) return false;
    splice.bytes.Adopt(layer.TakeData(), length, UINT64_MAX);
    layer.SetData(std::move(kept), in);
    splice.lengthInLayer = in;
    return true;
  }

  // Everything that can fail comes first, while the layer is untouched.
  SampleData removed = AllocateSamples(out);
  if (removed == nullptr) return false;
  if (out != 0) std::memcpy(removed.get(), layer.data() + start, out);
  SampleData kept;
  if (!splice.bytes.Take(&kept)) return false;
  SampleData block = layer.TakeData();
  if (in > out && !ResizeSamples(block, length, newLength)) {
    layer.SetData(std::move(block), length);
    splice.bytes.Adopt(std::move(kept), in, m_spillThreshold);
    return false;
  }
  uint8_t* bytes = block.get();
  if (in != out) std::memmove(bytes + start + in, bytes + start + out, length - start - out);
  if (in != 0) std::memcpy(bytes + start, kept.get(), in);
  // A block that cannot shrink keeps its spare room past the layer's length.
  if (in < out) (void)ResizeSamples(block, length, newLength);
  layer.SetData(std::move(block), newLength);
  splice.bytes.Adopt(std::move(removed), out, m_spillThreshold);
  splice.lengthInLayer = in;
  return true;
}

bool CHistoryAction::ExchangeBytes(CSound& sound, LayerBytes& saved, bool forward) {
  CSoundLayer* layer = LayerAt(sound, m_layerIndex);
  if (layer == nullptr) return false;
  // Undo runs the splices backwards; a failure part way puts back the ones
  // already exchanged, so the layer is either wholly exchanged or as it was.
  const auto at = [&](size_t step) -> Splice& {
    return saved.splices[forward ? step : saved.count - 1 - step];
  };
  std::array<AppliedSplice, 2> applied{};
  for (size_t step = 0; step < saved.count; ++step) {
    Splice& splice = at(step);
    applied[step] = {splice.start, splice.lengthInLayer, splice.bytes.length()};
    if (ApplySplice(*layer, splice)) continue;
    while (step-- > 0) (void)ApplySplice(*layer, at(step));
    return false;
  }
  // The envelope belongs to the bytes: nodes removed or shifted by the edit
  // come back with them.
  std::swap(layer->nodes, saved.nodes);
  layer->RebuildSnapshot();
  m_length = 0;
  for (size_t i = 0; i < saved.count; ++i) m_length += saved.splices[i].bytes.length();
  if (m_listener != nullptr && *m_listener)
    (*m_listener)(m_layerIndex, *layer, std::span<const AppliedSplice>(applied.data(), saved.count));
  return true;
}

bool CHistoryAction::TakeLayerOut(CSound& sound, size_t index) {
  auto* saved = std::get_if<OneLayer>(&m_saved);
  if (saved == nullptr || index >= sound.layers.size()) return false;
  auto slot = sound.layers.begin() + static_cast<std::ptrdiff_t>(index);
  saved->layer = std::move(*slot);
  sound.layers.erase(slot);
  return true;
}

bool CHistoryAction::PutLayerBack(CSound& sound, size_t index) {
  auto* saved = std::get_if<OneLayer>(&m_saved);
  if (saved == nullptr || saved->layer == nullptr) return false;
  const size_t at = std::min(index, sound.layers.size());
  sound.layers.insert(sound.layers.begin() + static_cast<std::ptrdiff_t>(at), std::move(saved->layer));
  return true;
}

bool CHistoryAction::Undo(CSound& sound) {
  switch (exchange()) {
    case HistoryExchange::kNone:
      return false;
    case HistoryExchange::kLayerBytes: {
      auto* saved = std::get_if<LayerBytes>(&m_saved);
      return saved != nullptr && ExchangeBytes(sound, *saved, false);
    }
    case HistoryExchange::kNewLayer:
      return !sound.layers.empty() && TakeLayerOut(sound, sound.layers.size() - 1);
    case HistoryExchange::kRemoveLayer:
      return PutLayerBack(sound, static_cast<size_t>(std::max(m_layerIndex, 0)));
    case HistoryExchange::kLayerList: {
      auto* saved = std::get_if<LayerList>(&m_saved);
      if (saved == nullptr) return false;
      std::swap(sound.layers, saved->layers);
      return true;
    }
  }
  return false;
}

bool CHistoryAction::Redo(CSound& sound) {
  switch (exchange()) {
    case HistoryExchange::kNone:
      return false;
    case HistoryExchange::kLayerBytes: {
      auto* saved = std::get_if<LayerBytes>(&m_saved);
      return saved != nullptr && ExchangeBytes(sound, *saved, true);
    }
    case HistoryExchange::kNewLayer:
      return sound.CanAddLayer() && PutLayerBack(sound, sound.layers.size());
    case HistoryExchange::kRemoveLayer:
      return m_layerIndex >= 0 && TakeLayerOut(sound, static_cast<size_t>(m_layerIndex));
    case HistoryExchange::kLayerList: {
      auto* saved = std::get_if<LayerList>(&m_saved);
      if (saved == nullptr) return false;
      std::swap(sound.layers, saved->layers);
      return true;
    }
  }
  return false;
}
