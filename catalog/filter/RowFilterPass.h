#pragma once
// The tests of one filter pass that the library filter (RowFilter.cpp) and
// the filters of the other views (ViewRows.cpp) share. Internal to the
// filter facet.

#include "catalog/filter/RowFilter.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace RowFilterPass {

inline bool has(const QString& text, const QString& part)
{
    return text.contains(part, Qt::CaseInsensitive);
}

inline bool has(const QString& text, QLatin1String part)
{
    return text.contains(part, Qt::CaseInsensitive);
}

// Classifications are bytes with 255 for "not classified"; as a signed
// value that reads -1 and never equals a filter of 0 to 8.
inline int classOf(uint8_t stored)
{
    return static_cast<int8_t>(stored);
}

// A text lower-cased for the search: set when it is plain ASCII, where a
// case-insensitive test is a byte search of the lower-cased bytes. Other
// texts are tested as they are, with the full case folding.
struct FoldedText {
    std::string lower;
    bool ascii = false;

    explicit FoldedText(const QString& text)
    {
        lower.reserve(static_cast<size_t>(text.size()));
        for (QChar c : text) {
            const char16_t u = c.unicode();
            if (u >= 0x80)
                return;
            lower.push_back(static_cast<char>(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u));
        }
        ascii = true;
    }
};

// Values computed once per filter pass.
struct Prepared {
    const RowFilterInputs& in;
    QString search;
    QString category;
    FoldedText foldedCategory{QString()};
    bool categoryActive = false;
    QStringList words;
    std::vector<FoldedText> foldedWords;  // `words`, lower-cased when ASCII
    QString script;
    QString licenceClass;  // the class the licence filter selects; empty: none, or a licence text
    bool styleWordsOnly = false;
    // Collections whose name holds the search text.
    QList<const QSet<QString>*> searchCollections;

    explicit Prepared(const RowFilterInputs& inputs);

    bool systemPath(const QString& path) const { return in.isSystemFontPath && in.isSystemFontPath(path); }
    bool protectedFont(const QString& family, const QString& path) const
    {
        return in.isProtectedFont && in.isProtectedFont(family, path);
    }
};

// Whether a style (or its row) is of the wanted formats (none wanted: any).
bool formatFiltersPass(const QString& styleFormat, const QString& rowFormat, bool otf, bool ttf);
// Whether the row passes the sidebar's facets (variable, colour, OpenType,
// monospace).
bool facetsPass(const FontItem& row, const RowFilterInputs& in);
// Whether `path` (as it is, or as a path key) is in `set`.
bool inSet(const QSet<QString>& set, const QString& path);

}  // namespace RowFilterPass
