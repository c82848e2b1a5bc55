/*
 * Turns one target bitmap into the planes and measurements a comparison needs. The steps form a
 * chain: the raw plane gives the closed one, their ink counts decide which of the two is selected,
 * and the outline, edges, aspect, stem and weight all come from the selected plane, so the order
 * matters. Results go into the caller's struct and nothing is kept between calls.
 */
#include "matcher/engine/GlyphFeatures.h"

#include <algorithm>
#include <tuple>

namespace Kernova {

namespace {

// Thin strokes tell little, round letters a little more, letters with a
// distinctive part (a tail, a bowl, a spur) the most; others by how much
// outline they have.
float characterWeight(int32_t codePoint, int outlineInk)
{
    switch (codePoint) {
    case 'I': case '1': case 'i': case 'l': case '!': case '|':
        return 0.35f;
    case '-': case '0': case 'C': case 'O': case 'c': case 'o':
        return 0.7f;
    case 'G': case 'Q': case 'R': case 'a': case 'g': case 'k': case 't': case 'y':
        return 1.75f;
    default:
        // An outline ink of 504 gives 1.2; below 378 the weight stays at 0.9, above 588 at 1.4.
        return std::clamp(float(outlineInk) / 420.0f, 0.9f, 1.4f);
    }
}

}  // namespace

void extractGlyphFeatures(GlyphFeatures& features, const std::vector<uint64_t>& bitmap, int32_t codePoint)
{
    features.codePoint = codePoint;
    features.rawPlane = toGlyphRows(bitmap);
    features.closedPlane = closeGlyph(features.rawPlane);
    features.rawInk = inkCount(features.rawPlane);
    features.closedInk = inkCount(features.closedPlane);
    if (features.closedInk > 0) {
        features.inkRatio = float(features.rawInk) / float(features.closedInk);
        // Raw ink 900 against closed ink 1000 gives 0.9 and selects the closed plane; 970 gives
        // 0.97 and keeps the raw one.
        features.usesClosed = features.inkRatio < 0.965f;
    } else {
        features.inkRatio = 1.0f;
        features.usesClosed = false;
    }
    features.selectedPlane = features.usesClosed ? features.closedPlane : features.rawPlane;
    features.outlinePlane = outlineBand(features.selectedPlane);
    const GlyphPlane grown = dilate3x3(features.selectedPlane);
    const GlyphPlane shrunk = erode3x3(features.selectedPlane);
    for (int y = 0; y < 64; ++y)
        features.edgePlane[y] = grown[y] ^ shrunk[y];
    features.aspect = boundingBoxAspect(features.selectedPlane);
    std::tie(features.tail, features.stemCentre) = measureStemAndTail(features.selectedPlane);
    if (codePoint == 'a')
        features.doubleStoreyA = isDoubleStoreyA(features.selectedPlane);
    features.weight = characterWeight(codePoint, inkCount(features.outlinePlane));
}

}  // namespace Kernova
