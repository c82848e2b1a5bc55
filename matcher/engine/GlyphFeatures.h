#pragma once

#include "matcher/engine/GlyphPlane.h"

#include <cstdint>
#include <vector>

namespace Kernova {

// The analysis of one target glyph, made once per match.
struct GlyphFeatures {
    GlyphPlane rawPlane{};       // the target bitmap
    GlyphPlane closedPlane{};    // closeGlyph of rawPlane
    GlyphPlane selectedPlane{};  // closedPlane when usesClosed, else rawPlane: what comparisons use
    GlyphPlane outlinePlane{};   // outlineBand of selectedPlane
    GlyphPlane edgePlane{};      // dilate3x3 XOR erode3x3 of selectedPlane
    int32_t rawInk = 0;
    int32_t closedInk = 0;
    float aspect = 1.0f;
    float inkRatio = 1.0f;  // rawInk / closedInk
    float weight = 1.0f;    // how much the glyph counts in a multi-glyph score
    float tail = 0.0f;
    float stemCentre = 0.5f;
    int32_t codePoint = 0;
    bool usesClosed = false;  // closing grew the ink by more than about 3.6 %
    bool doubleStoreyA = false;
};

void extractGlyphFeatures(GlyphFeatures& features, const std::vector<uint64_t>& bitmap, int32_t codePoint);

}  // namespace Kernova
