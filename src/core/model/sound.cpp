/*
 * Keeps a sound's layer list and the values derived from it. The constructor fills every tag with
 * the placeholder, and the destructor stops playback before it drops the layers. A sound's length
 * is its furthest layer end, and the active layer follows from the selection. New layers are
 * appended with their index as their number; a generated layer is rendered into a fresh block
 * before it is appended. MixDown sums every layer into one block the way playback does.
 */
#include "core/model/sound.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/model/layer_mixer.h"

CSound::CSound(const SettingsRecord& settings) : m_settings(&settings) {
  tags.fill(std::string(kEmptyTag));
}

CSound::~CSound() {
  Stop();
  layers.clear();
}

uint64_t CSound::GetLength() const {
  int64_t largest = 0;
  // Starting from 0 keeps the result non-negative even if every layer ends before 0.
  for (const auto& layer : layers) largest = std::max(largest, layer->end());
  return static_cast<uint64_t>(largest);
}

bool CSound::SelectLayerFromSelection() {
  activeLayerIndex = -1;
  for (size_t i = 0; i < layers.size(); ++i) {
    const CSoundLayer& layer = *layers[i];
    // A layer qualifies when offset <= selectionStart and selectionEnd < end(); the first one in
    // display order wins.
    if (layer.end() <= selectionEnd || selectionStart < layer.offset) continue;
    activeLayerIndex = static_cast<int32_t>(i);
    return true;
  }
  activeLayerIndex = 0;
  return false;
}

bool CSound::IsSelectionInActiveLayer() const {
  if (activeLayerIndex < 0 || static_cast<size_t>(activeLayerIndex) >= layers.size()) return false;
  const CSoundLayer& layer = *layers[static_cast<size_t>(activeLayerIndex)];
  const int64_t start = selectionStart, end = selectionEnd;
  return start >= layer.offset && start < layer.end() && end < layer.end();
}

CSoundLayer& CSound::AppendLayer(std::string name, SampleData data,
                                 uint64_t length) {
  // The new layer's index is the count before the push, so indices stay 0, 1, 2, ... in list
  // order.
  layers.push_back(std::make_unique<CSoundLayer>(static_cast<int>(layers.size()), std::move(name),
                                                 std::move(data), length, *m_settings));
  return *layers.back();
}

bool CSound::AddGeneratedLayer(const GeneratorParameters& parameters, ProgressReport* progress,
                               bool* cancelled) {
  // Cleared first, so every false return except a cancelled render leaves it false.
  if (cancelled != nullptr) *cancelled = false;
  if (IsPlaying()) Stop();
  // An unknown function would render nothing into the new block, leaving
  // whatever the allocator handed out to be played and saved.
  if (parameters.length < 0 || !IsGeneratorFunction(parameters.functionType) || !CanAddLayer()) return false;
  // The length counts frames; with a block align of 4, 1000 frames take 4000 bytes.
  const uint64_t bytes = static_cast<uint64_t>(parameters.length) * kWorkingBlockAlign;
  SampleData data = AllocateSamples(bytes);
  if (!data) return false;
  SilentProgress silent;
  if (!Generate(reinterpret_cast<int16_t*>(data.get()), parameters,
                progress != nullptr ? *progress : silent)) {
    if (cancelled != nullptr) *cancelled = true;
    return false;
  }
  AppendLayer(std::string(), std::move(data), bytes).offset = 0;
  return true;
}

bool CSound::CreateGenerated(const GeneratorParameters& parameters, ProgressReport* progress,
                             bool* cancelled) {
  // Five bytes copy the terminating NUL as well, filling each 5-char array.
  std::memcpy(riffId, "RIFF", 5);
  riffSize = 0;
  std::memcpy(waveId, "WAVE", 5);
  path = "(no name)";
  formatSize = 18;
  fileFormat = MakeFormatRecord(WorkingFormat());
  workingFormat = ParseWaveFormat(fileFormat);
  return AddGeneratedLayer(parameters, progress, cancelled);
}

SampleData CSound::MixDown() {
  const uint64_t length = GetLength();
  SampleData buffer = AllocateSamples(length);
  std::unique_ptr<LayerMixer[]> mixers(new (std::nothrow) LayerMixer[layers.size()]);
  // Either failure returns null; the deleters free whatever was allocated.
  if (!buffer || !mixers) return nullptr;
  size_t mixerCount = 0;
  for (auto& layer : layers) {
    layer->RebuildSnapshot();
    // Every layer's snapshot is rebuilt, but layers under 2 bytes hold no whole 16-bit value and
    // get no mixer.
    if (layer->length() < 2) continue;
    mixers[mixerCount++] = LayerMixer(*layer);
  }
  // Chunk by chunk, every layer is added into 32-bit sums and the sums are
  // saturated once: the order of the layers does not matter, and the result
  // is what the output mixer makes of the layers' playback rings.
  int16_t* out = reinterpret_cast<int16_t*>(buffer.get());
  const uint64_t values = length / 2;
  int32_t sums[kMixChunkValues];
  for (uint64_t first = 0; first < values; first += kMixChunkValues) {
    // The last chunk is shorter: with 10000 values and chunks of 4096, the chunks are 4096, 4096
    // and 1808.
    const size_t count = static_cast<size_t>(std::min<uint64_t>(kMixChunkValues, values - first));
    std::fill_n(sums, count, 0);
    for (size_t i = 0; i < mixerCount; ++i) mixers[i].AddTo(first, sums, count);
    SaturateSums(sums, out + first, count);
  }
  // With an odd length, the last byte belongs to no 16-bit value; a heap block would otherwise
  // keep whatever was there.
  if (length % 2 != 0) buffer[length - 1] = 0;
  return buffer;
}
