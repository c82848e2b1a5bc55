#pragma once

// A font's glyph catalogue: one ordered glyph list per category and the
// category list shown above them. Built by walking the font's character map
// for text fonts, by filtering the emoji catalogue for colour-emoji fonts, and
// from two built-in tables when there is no font file.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <vector>

namespace Kernova {

// One mapped code point of a scanned text font.
struct ScannedGlyph {
    uint32_t codePoint = 0;
    uint16_t glyph = 0;
    uint8_t group = 0;  // glyphGroupIndexForCodePoint()
};

struct GlyphCatalog {
    int64_t stamp = 1;
    QVariantList categories;
    QStringList categoryNames;
    // The glyph records by category name. A text font scanned from its file
    // keeps its codes in `scanned`, and a category's records are made when
    // that category is first asked for (glyphs()); the other catalogues are
    // made whole.
    QMap<QString, QVariantList> glyphsByCategory;
    std::vector<ScannedGlyph> scanned;  // in code order

    // The records of `category` ("All Glyphs" or a category name), made now
    // when they are not made yet; empty for a category the font lacks.
    QVariantList glyphs(const QString& category);
};

// The emoji catalogue has the same shape; a copy of it is a GlyphCatalog.
using EmojiGlyphCatalog = GlyphCatalog;

// "All Glyphs" of a scanned text font holds at most this many records.
inline constexpr int kMaxAllGlyphs = 10000;

// Fills `categories` and `categoryNames` from `glyphsByCategory`: "All
// Glyphs" first, then the names of `order` that have glyphs, then (with
// `extras`) every other category that has glyphs.
void assembleCategoryList(GlyphCatalog& catalog, const QStringList& order, bool extras);
// The same from the count of each category.
void assembleCategoryList(GlyphCatalog& catalog, const QMap<QString, qsizetype>& counts, const QStringList& order,
                          bool extras);

// Face `faceIndex` of the file at `path`; an empty catalogue (no categories)
// when the file cannot be read or has no usable character map.
GlyphCatalog scanFontGlyphCatalog(const QString& path, bool treatAsEmoji, uint32_t faceIndex = 0);

GlyphCatalog builtInTextCatalog();
// A copy of the emoji catalogue when it is loaded, else the built-in table.
GlyphCatalog builtInEmojiCatalog(const GlyphCatalog& emojiCatalog);

}  // namespace Kernova
