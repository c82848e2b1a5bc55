#pragma once

#include "matcher/engine/GlyphFeatures.h"
#include "matcher/engine/GlyphPlane.h"

#include <cstdint>
#include <vector>

namespace Kernova {

struct ShiftScore {
    float score = 0.0f;
    int dx = 0;
    int dy = 0;
};

// Overlap of target plane A with candidate plane B shifted by (dx, dy):
// 100 * overlap / (overlap + 0.22 near misses + 1.35 far misses), a miss
// being near when it lies in the target's edge band N.
float overlapScore(const GlyphPlane& a, const GlyphPlane& b, const GlyphPlane& near, int dx, int dy);

// The best overlapScore over shifts up to 3 pixels each way, searched
// coarse to fine and stopped early for poor matches; ties keep the shift
// tried first.
ShiftScore bestShiftScore(const GlyphPlane& a, const GlyphPlane& near, const GlyphPlane& b);

// Maps a raw similarity onto 0..99.99 through a smooth step curve.
float calibrateScore(float raw);

// How much a candidate glyph (64 rows, as rendered or stored) looks like
// the target glyph: 0..99.99, 0 for an unusable candidate.
float scoreRenderedGlyph(const GlyphFeatures& features, const std::vector<uint64_t>& candidate, bool variableFont);

}  // namespace Kernova
