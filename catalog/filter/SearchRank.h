#pragma once

#include <QString>

struct FontItem;

// How well a row (family and representative style, or one style) answers a
// search text: 0 for an exact match up to 16 for no match; lower is better.
// A text such as "helvetica neue bold italic" is split into family words and
// style words. An empty text ranks every row 10.
int searchRank(const FontItem& row, const QString& query);

// A search text split once into its family words and style words, for
// ranking many rows against the same text.
struct SearchQuery {
    explicit SearchQuery(const QString& query);
    QString text;     // trimmed
    QString styles;   // the style words, joined by blanks
    QString family;   // the other words, joined by blanks
};
int searchRank(const FontItem& row, const SearchQuery& query);

// True when a search text names a style: two or more words of which one is
// a style word ("roboto bold", "semi bold"), or the single words "italic",
// "oblique", "condensed" and "compressed".
bool isStyleQuery(const QString& text);
