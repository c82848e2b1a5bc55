#pragma once

#include <QString>

namespace Kernova {

// The matcher's notices that count glyphs, letters and fonts, each count
// with its noun through the one plural rule (platform/Wording.h).

// Letters cut from the sample image.
QString glyphsExtractedText(int glyphs);

// Fewer or more letters than the word typed: `found` for the `wanted` of
// `word`.
QString letterShortfallText(int found, int wanted, const QString& word);

// A shape merged into letter `letter` (from 1), which now has `shapes`.
QString shapeMergedText(int letter, int shapes);

// A finished match: its status line and its notice.
QString matchCompleteText(int candidates);
QString matchesFoundText(int fonts);

// The index of fonts ready to match: its status line and its notice, after
// a build that found every font already indexed or that indexed `added`.
QString indexStatusText(bool alreadyIndexed, int indexed);
QString indexNoticeText(bool alreadyIndexed, int indexed, int added);

}  // namespace Kernova
