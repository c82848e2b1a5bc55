#pragma once

// The one name rule that tells an emoji font from a text font. The card, the
// specimen renderer, the glyph browser and the detail view all ask it, so a
// font is an emoji font everywhere or nowhere.

#include <QString>

namespace Kernova {

// True when the family (or a file's base name) names an emoji font, the
// file's own name does (folders do not count), the catalogue detected the
// "emoji" script for it, or its category names emoji. Letter case is ignored
// throughout.
bool isEmojiFont(const QString& family, const QString& filePath, const QString& scriptId = QString(),
                 const QString& category = QString());

// True for Google's Noto emoji families ("Noto Color Emoji", "Noto Emoji"),
// which count as Google fonts wherever the copy on disk came from.
bool isNotoEmojiFamily(const QString& family);

}  // namespace Kernova
