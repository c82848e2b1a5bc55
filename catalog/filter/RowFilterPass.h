#pragma once
// The tests of one filter pass that the library filter (RowFilter.cpp) and
// the filters of the other views (ViewRows.cpp) share. Internal to the
// filter facet.

#include "catalog/filter/RowFilter.h"

#include "platform/AsciiText.h"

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
            lower.push_back(static_cast<char>(Kernova::Text::lowerAscii(u)));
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
    QString licenceText;   // the licence filter trimmed
    bool styleWordsOnly = false;
    // Collections whose name holds the search text.
    QList<const QSet<QString>*> searchCollections;
    // Per word of `words`: the collections whose name holds it.
    std::vector<QList<const QSet<QString>*>> wordCollections;
    // Per word: whether some tag name, or the name of a collection with
    // fonts, holds it; only then are a file's tags and collections looked
    // at. namesBeyondFiles: any of them.
    std::vector<char> wordBeyondFiles;
    bool namesBeyondFiles = false;

    explicit Prepared(const RowFilterInputs& inputs);

    bool systemPath(const QString& path) const { return in.isSystemFontPath && in.isSystemFontPath(path); }
    bool protectedFont(const QString& family, const QString& path) const
    {
        return in.isProtectedFont && in.isProtectedFont(family, path);
    }
};

// The search rule of db/SearchRule.h over rows. Words are those of
// Prepared (lower-cased); every test ignores letter case.
//
// The PostScript name a style is searched by: the one the catalogue stores
// when it differs from the usual form, else that form (family and style
// names without blanks, joined by a hyphen), which rows do not keep.
QString postscriptText(const FontItem& row, const FontStyleItem& style);
// Whether `word` is in `text` as a whole word (designers and foundries).
bool holdsWholeWordText(const QString& text, const QString& word);
// Whether word `i` is in the row's family or class, or is a whole word of
// its designer or foundry.
bool rowHoldsWord(const FontItem& row, const Prepared& p, int i);
// Whether word `i` is in the style's name or PostScript name, or in the name
// of a tag on its file or of a collection that lists it.
bool styleHoldsWord(const FontItem& row, const FontStyleItem& style, const Prepared& p, int i);
// Whether a style of the row answers every word (the row through a style
// made of itself when it has none); true for an empty search.
bool rowAnswersSearch(const FontItem& row, const Prepared& p);
// The advanced designer and foundry filters: each empty or contained in the
// row's designer and foundry.
bool makersPass(const FontItem& row, const RowFilterInputs& in);

// Whether a style (or its row) is of the wanted formats (none wanted: any).
bool formatFiltersPass(const QString& styleFormat, const QString& rowFormat, bool otf, bool ttf);
// Whether the row passes the sidebar's facets (variable, colour, OpenType,
// monospace).
bool facetsPass(const FontItem& row, const RowFilterInputs& in);
// Whether `path` (as it is, or as a path key) is in `set`.
bool inSet(const QSet<QString>& set, const QString& path);

}  // namespace RowFilterPass
