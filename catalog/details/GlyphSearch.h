#pragma once

#include <QString>
#include <QVariantList>

namespace Kernova {

// The entries of `glyphs` that match `query`: a name, code, group, subgroup,
// short name or keyword containing it (letter case ignored), or a character
// equal to it. Every match, in list order; an empty query matches nothing.
QVariantList searchGlyphs(const QVariantList& glyphs, const QString& query);

}  // namespace Kernova
