/*
 * Grades how well a catalogue row answers a typed search and tells whether a text asks for a
 * style. A lower rank is better: 0 is an exact hit and 16 means that no test matched. SearchQuery
 * splits the text into style words and family words once, so a caller ranking many rows can build
 * it a single time and pass it to each call. The tests run from strictest to loosest and the first
 * that holds decides, so moving one changes the ranks of rows that satisfy several.
 */
#include "catalog/filter/SearchRank.h"

#include "catalog/model/FontItem.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace {

const QRegularExpression& whitespace()
{
    static const QRegularExpression re(QStringLiteral("\\s+"));
    return re;
}

// Decides how SearchQuery splits a text. isStyleQuery uses the wider set below, so a word such as
// "shadow" marks a style query there but stays a family word here.
const QSet<QString>& rankStyleWords()
{
    static const QSet<QString> words = {
        QStringLiteral("bold"),      QStringLiteral("italic"),     QStringLiteral("oblique"),
        QStringLiteral("regular"),   QStringLiteral("normal"),     QStringLiteral("roman"),
        QStringLiteral("book"),      QStringLiteral("medium"),     QStringLiteral("light"),
        QStringLiteral("thin"),      QStringLiteral("hairline"),   QStringLiteral("extralight"),
        QStringLiteral("ultralight"), QStringLiteral("semibold"),  QStringLiteral("demibold"),
        QStringLiteral("extrabold"), QStringLiteral("ultrabold"),  QStringLiteral("black"),
        QStringLiteral("heavy"),     QStringLiteral("condensed"),  QStringLiteral("compressed"),
        QStringLiteral("narrow"),    QStringLiteral("extended"),   QStringLiteral("expanded"),
        QStringLiteral("display"),   QStringLiteral("caption"),    QStringLiteral("poster"),
    };
    return words;
}

const QSet<QString>& styleQueryWords()
{
    static const QSet<QString> words = {
        QStringLiteral("bold"),       QStringLiteral("italic"),     QStringLiteral("oblique"),
        QStringLiteral("regular"),    QStringLiteral("normal"),     QStringLiteral("roman"),
        QStringLiteral("book"),       QStringLiteral("medium"),     QStringLiteral("light"),
        QStringLiteral("thin"),       QStringLiteral("hairline"),   QStringLiteral("extralight"),
        QStringLiteral("ultra light"), QStringLiteral("ultralight"), QStringLiteral("semibold"),
        QStringLiteral("semi bold"),  QStringLiteral("demibold"),   QStringLiteral("demi bold"),
        QStringLiteral("extrabold"),  QStringLiteral("extra bold"), QStringLiteral("ultrabold"),
        QStringLiteral("ultra bold"), QStringLiteral("black"),      QStringLiteral("heavy"),
        QStringLiteral("poster"),     QStringLiteral("condensed"),  QStringLiteral("compressed"),
        QStringLiteral("narrow"),     QStringLiteral("extended"),   QStringLiteral("expanded"),
        QStringLiteral("wide"),       QStringLiteral("display"),    QStringLiteral("caption"),
        QStringLiteral("subhead"),    QStringLiteral("headline"),   QStringLiteral("titling"),
        QStringLiteral("inline"),     QStringLiteral("outline"),    QStringLiteral("shadow"),
        QStringLiteral("slanted"),    QStringLiteral("upright"),
    };
    return words;
}

bool equalsCi(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// `word` starts a later word of `name` (after a blank or a hyphen).
bool startsLaterWord(const QString& name, const QString& word)
{
    return name.contains(QLatin1Char(' ') + word, Qt::CaseInsensitive)
           || name.contains(QLatin1Char('-') + word, Qt::CaseInsensitive);
}

}  // namespace

SearchQuery::SearchQuery(const QString& query) : text(query.trimmed())
{
    QStringList styleWords;
    QStringList familyWords;
    // Words are sorted by kind wherever they stand: "Bold Open Sans Italic" gives styles "Bold
    // Italic" and family "Open Sans". Typed letter case is kept, as later comparisons ignore it.
    for (const QString& word : text.split(whitespace(), Qt::SkipEmptyParts)) {
        if (rankStyleWords().contains(word.toLower()))
            styleWords.append(word);
        else
            familyWords.append(word);
    }
    styles = styleWords.join(QLatin1Char(' '));
    family = familyWords.join(QLatin1Char(' ')).trimmed();
}

int searchRank(const FontItem& row, const QString& query)
{
    return searchRank(row, SearchQuery(query));
}

int searchRank(const FontItem& row, const SearchQuery& query)
{
    const QString& q = query.text;
    // With nothing typed, every row gets the same rank.
    if (q.isEmpty())
        return 10;
    const QString fam = row.family.trimmed();
    const QString sub = row.subfamily.trimmed();
    const QString full = (fam + QLatin1Char(' ') + sub).trimmed();
    if (equalsCi(full, q))
        return 0;

    const QString& v = query.styles;
    const QString& d = query.family;
    const bool hasV = !v.isEmpty();
    const bool hasD = !d.isEmpty();
    const bool subIsV = hasV && equalsCi(sub, v);

    // Catches the words in another order: "bold open sans" still finds Open Sans Bold at rank 0,
    // though the full name differs from the text.
    if (subIsV && hasD && equalsCi(fam, d))
        return 0;
    if (subIsV && hasD && fam.startsWith(d, Qt::CaseInsensitive))
        return 1;
    // "sans bold" ranks Open Sans Bold here, because "sans" starts a later word of the family.
    if (subIsV && hasD && startsLaterWord(fam, d))
        return 2;
    // Compares the whole text, since a family name may itself contain a style word: "Arial Black"
    // splits into "Arial" and "Black", yet the family of that full name must still be found.
    if (equalsCi(fam, q))
        return 3;
    // For "open sans bold", the style Bold Italic of Open Sans gets 4, and its Italic falls to 5
    // in the next test.
    if (hasD && equalsCi(fam, d) && hasV && sub.startsWith(v, Qt::CaseInsensitive))
        return 4;
    if (hasD && equalsCi(fam, d))
        return 5;
    if (full.startsWith(q, Qt::CaseInsensitive))
        return 6;
    if (hasD && fam.startsWith(d, Qt::CaseInsensitive) && hasV && sub.startsWith(v, Qt::CaseInsensitive))
        return 8;
    if (hasD && fam.startsWith(d, Qt::CaseInsensitive))
        return 9;
    if (startsLaterWord(fam, q))
        return 10;
    if (hasD && startsLaterWord(fam, d))
        return 12;
    // A text of style words alone leaves the family part empty and skips the tests that need it.
    // "bold" thus gives Arial Bold 13, while a style named "Semi Bold" gets 14 from the next test.
    if (sub.startsWith(q, Qt::CaseInsensitive))
        return 13;
    if (hasV && sub.contains(v, Qt::CaseInsensitive))
        return 14;
    if (fam.contains(q, Qt::CaseInsensitive) || (hasD && fam.contains(d, Qt::CaseInsensitive)))
        return 15;
    return 16;
}

bool isStyleQuery(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t.isEmpty())
        return false;
    const QStringList words = t.split(whitespace(), Qt::SkipEmptyParts);
    // With two or more words a single style word is enough, so "open sans bold" counts as a style
    // query.
    if (words.size() >= 2) {
        for (const QString& w : words) {
            if (styleQueryWords().contains(w))
                return true;
        }
        return false;
    }
    // A single word counts only if it is one of these four; "bold" or "black" alone returns false.
    return t == QLatin1String("italic") || t == QLatin1String("oblique") || t == QLatin1String("condensed")
           || t == QLatin1String("compressed");
}
