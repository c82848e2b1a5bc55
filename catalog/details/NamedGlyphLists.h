#pragma once

// Fixed, font-independent lists of commonly used characters by named
// category (basic Latin, numbers, punctuation, accented letters, currency,
// mathematics, arrows and symbols).

#include <QString>
#include <QVariantList>

#include <cstdint>

namespace Kernova {

// Appends one entry; an empty name gives "Unicode Character U+XXXX".
void appendCategoryGlyph(QVariantList& list, uint32_t codePoint, const QString& category, const QString& name);

// The sections the (trimmed, lower-cased) category selects; "all" gives every section.
QVariantList glyphsForNamedCategory(const QString& category);

}  // namespace Kernova
