/*
 * Gives a layer's envelope gain two ways that must agree: EvaluateEnvelope searches the node list
 * afresh for each position, while EnvelopeWalker keeps an index that only moves forward and hands
 * out segments of constant or straight-line gain. Both map a node level from -1 to 1 onto a gain
 * by (level + 1) / 2.
 */
#include "core/model/envelope_walker.h"

namespace {

// Level -1 gives gain 0, level 0 gives 0.5 and level 1 gives 1.
double NodeGain(const EnvelopeNode& node) { return (node.level + 1) / 2; }

double Interpolate(const EnvelopeNode& a, const EnvelopeNode& b, int64_t p) {
  // The slope is divided out before it is multiplied by the distance, the same order
  // Segment::GainAt uses, so both give identical bits.
  const double level = a.level + (b.level - a.level) / PositionDistance(b.position, a.position) *
                                     PositionDistance(p, a.position);
  return (level + 1) / 2;
}

}  // namespace

double EvaluateEnvelope(std::span<const EnvelopeNode> nodes, int64_t p) {
  const size_t count = nodes.size();
  // With no nodes the gain is 1.
  if (count == 0) return 1.0;
  if (count == 1) return NodeGain(nodes[0]);
  if (p <= nodes[0].position) return NodeGain(nodes[0]);
  if (p >= nodes[count - 1].position) return NodeGain(nodes[count - 1]);
  // Example: nodes at 0 (level -1) and 100 (level 1), p = 25: pair 0 and 1 is taken, level = -1 +
  // 2 / 100 * 25 = -0.5, gain 0.25.
  for (size_t i = 0; i + 1 < count; ++i) {
    if (nodes[i + 1].position >= p) return Interpolate(nodes[i], nodes[i + 1], p);
  }
  return NodeGain(nodes[count - 1]);  // not reached for a sorted list
}

EnvelopeWalker::EnvelopeWalker(std::span<const EnvelopeNode> nodes, bool enabled)
    : m_nodes(nodes), m_enabled(enabled && !nodes.empty()) {
  // Equal neighbouring positions still count as sorted; only a falling pair clears m_sorted.
  for (size_t i = 1; i < nodes.size(); ++i) {
    if (nodes[i - 1].position > nodes[i].position) m_sorted = false;
  }
}

EnvelopeWalker::Segment EnvelopeWalker::SegmentAt(uint64_t p) {
  Segment segment;
  if (!m_enabled) return segment;  // gain 1 everywhere
  const size_t count = m_nodes.size();
  if (count == 1) {
    segment.gain = NodeGain(m_nodes[0]);
    return segment;
  }
  const int64_t position = static_cast<int64_t>(p);
  const EnvelopeNode& first = m_nodes[0];
  const EnvelopeNode& last = m_nodes[count - 1];
  if (position <= first.position) {
    segment.gain = NodeGain(first);
    // The segment ends just past the first node, so the next call moves on to interpolation.
    segment.end = static_cast<uint64_t>(first.position) + 1;
    return segment;
  }
  if (position >= last.position) {
    // The default end covers every later position.
    segment.gain = NodeGain(last);
    return segment;
  }
  // The pair (i, i + 1) serves the positions in (pos(i), pos(i + 1)]; pairs
  // of equal positions serve none. The last node's own position belongs to
  // the constant tail above.
  while (m_nodes[m_index + 1].position < position) ++m_index;
  const EnvelopeNode& a = m_nodes[m_index];
  const EnvelopeNode& b = m_nodes[m_index + 1];
  segment.linear = true;
  segment.level0 = a.level;
  segment.slope = (b.level - a.level) / PositionDistance(b.position, a.position);
  segment.position0 = a.position;
  // Example: nodes at 0, 50 and 100. For p = 10 the pair is (0, 50) and the end is 51, so position
  // 50 stays on this line. For p = 60 the pair's right node is the last one, so the end is 100 and
  // position 100 falls to the constant tail.
  const int64_t end = b.position < last.position ? b.position + 1 : last.position;
  segment.end = static_cast<uint64_t>(end);
  return segment;
}
