/*
 * Filters a list of glyph records by one text query in a single pass, testing the exact character
 * first, then five text fields, then the keywords. It keeps no state and returns the matching
 * records unchanged.
 */
#include "catalog/details/GlyphSearch.h"

#include <QVariantMap>

#include <algorithm>

namespace Kernova {

QVariantList searchGlyphs(const QVariantList& glyphs, const QString& query)
{
    const QString trimmed = query.trimmed();
    const QString q = trimmed.toLower();
    QVariantList result;
    // Needed because contains() with an empty string is true for every record.
    if (q.isEmpty())
        return result;
    // Only a first allocation, not a limit on the matches.
    result.reserve(std::min<qsizetype>(glyphs.size(), 300));
    static const QString containsKeys[] = {QStringLiteral("name"), QStringLiteral("hex"), QStringLiteral("subcategory"),
                                           QStringLiteral("category"), QStringLiteral("cldr_name")};
    for (const QVariant& v : glyphs) {
        const QVariantMap g = v.toMap();
        bool match = g.value(QStringLiteral("char")).toString() == trimmed;
        // A field the record lacks reads as empty and cannot match. "u+00e9" matches through the
        // name, which holds "(U+00E9)", not through the bare hex digits.
        for (const QString& key : containsKeys)
            match = match || g.value(key).toString().contains(q, Qt::CaseInsensitive);
        if (!match)
            for (const QString& k : g.value(QStringLiteral("keywords")).toStringList())
                if (k.contains(q, Qt::CaseInsensitive)) {
                    match = true;
                    break;
                }
        if (match)
            result.append(v);
    }
    return result;
}

}  // namespace Kernova
