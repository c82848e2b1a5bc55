#pragma once

// The groups the glyph browser sorts characters into: the block groups of
// text fonts, the emoji groups and the display name of a code point (which
// fonts are emoji fonts is render/EmojiFonts.h's). Pure functions, safe from
// any thread.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace Kernova {

// The 22 block groups in display order ("Syriac" is a group but not listed).
const QStringList& blockGroupOrder();
// The first 12 block groups, the order of the built-in text table.
const QStringList& builtInTextOrder();
// The ten emoji groups in display order.
const QStringList& emojiGroupOrder();

// The block group of a code point, by integer ranges and the Unicode mark
// table (no character lookups): an index into blockGroupOrder(), or
// kSyriacGroup. glyphGroupName() gives its name.
inline constexpr int kSyriacGroup = 22;
int glyphGroupIndexForCodePoint(uint32_t codePoint);
const QString& glyphGroupName(int groupIndex);
QString glyphCategoryForCodePoint(uint32_t codePoint);
// True for a code point of general category Mn, Mc or Me.
bool isMarkCodePoint(uint32_t codePoint);
QString glyphDisplayName(uint32_t codePoint, const QString& group);
// The same with the code point's codePointHex() already made.
QString glyphDisplayName(uint32_t codePoint, const QString& group, const QString& hex);
QString emojiGroupForCodePoint(uint32_t codePoint);

// "all" for "All Glyphs"; otherwise lower case with every run outside a-z, 0-9 made "_".
QString categoryIdFor(const QString& name);

// Upper-case hexadecimal, at least four digits.
QString codePointHex(uint32_t codePoint);
// The character as text (a surrogate pair above U+FFFF).
QString codePointText(uint32_t codePoint);

inline const QString kAllGlyphs = QStringLiteral("All Glyphs");

}  // namespace Kernova
