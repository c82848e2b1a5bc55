// The name orders over case-folded names: decided at the first, fifth or a
// later character, a name before its longer continuations, non-ASCII names
// by their folded code units; the same order whether the list is shared
// with another owner or the sort's own.
#include "catalog/filter/FilterState.h"
#include "catalog/filter/SortOrders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

QList<FontItem> rowsNamed(const QStringList& names)
{
    QList<FontItem> rows;
    for (const QString& n : names) {
        FontItem r;
        r.family = n;
        rows.append(r);
    }
    return rows;
}

QStringList familiesOf(const QList<FontItem>& rows)
{
    QStringList out;
    for (const FontItem& r : rows)
        out << r.family;
    return out;
}

TEST(FilterSortKeys, NameOrdersCompareWholeFoldedNames)
{
    const QStringList names = {QStringLiteral("Abcdefghij B"), QStringLiteral("Zeta"), QStringLiteral("ABC"),
                               QStringLiteral("\u00c4rger"),    QStringLiteral("b"),    QStringLiteral("ab\u00e9"),
                               QStringLiteral("abcdefghij a"), QStringLiteral("Ab")};
    const QStringList ascending = {QStringLiteral("Ab"),   QStringLiteral("ABC"),          QStringLiteral("abcdefghij a"),
                                   QStringLiteral("Abcdefghij B"), QStringLiteral("ab\u00e9"), QStringLiteral("b"),
                                   QStringLiteral("Zeta"), QStringLiteral("\u00c4rger")};
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    // Grouped: names that begin with an ASCII letter first.
    QStringList grouped = descending.mid(1);
    grouped.append(QStringLiteral("\u00c4rger"));

    struct Case {
        const char* name;
        std::function<void(QList<FontItem>&)> sort;
        QStringList expected;
    };
    const Case cases[] = {
        {"A-Z", [](QList<FontItem>& r) { sortRowsLimited(r, SortNameAscending); }, ascending},
        {"Z-A", [](QList<FontItem>& r) { sortRowsLimited(r, SortNameDescending); }, descending},
        {"grouped Z-A", [](QList<FontItem>& r) { sortRowsFull(r, SortNameDescending, {}, LibraryView); }, grouped},
    };
    // From any order, from ascending order as the catalogue loads rows
    // (where the descending orders read the rows backwards), and from an
    // order that only a non-ASCII pair breaks.
    QStringList nearlyAscending = ascending;
    nearlyAscending.swapItemsAt(6, 7);
    for (const QStringList& input : {names, ascending, nearlyAscending}) {
        for (const Case& c : cases) {
            const QList<FontItem> source = rowsNamed(input);
            QList<FontItem> shared = source;
            c.sort(shared);
            const std::string from = input.join(u'|').toStdString();
            EXPECT_EQ(familiesOf(shared), c.expected) << c.name << ", shared list from " << from;
            EXPECT_EQ(familiesOf(source), input) << c.name << ": the other owner's list is untouched";
            QList<FontItem> own = rowsNamed(input);
            c.sort(own);
            EXPECT_EQ(familiesOf(own), c.expected) << c.name << ", own list from " << from;
        }
    }
}

TEST(FilterSortKeys, LongListsSortLikeShortOnes)
{
    // Long lists fold their names in parts; the order must be the same as
    // comparing the folded names whole.
    QStringList names;
    for (int i = 0; i < 60000; ++i) {
        const QString stem = i % 3 == 0   ? QStringLiteral("\u00c9cole")
                             : i % 3 == 1 ? QStringLiteral("roboto")
                                          : QStringLiteral("ROBOTO");
        names << QStringLiteral("%1 %2").arg(stem).arg((i * 7919) % 60000);
    }
    QStringList expected = names;
    std::sort(expected.begin(), expected.end(),
              [](const QString& a, const QString& b) { return a.toCaseFolded() < b.toCaseFolded(); });
    QList<FontItem> rows = rowsNamed(names);
    sortRowsLimited(rows, SortNameAscending);
    const QStringList ascending = familiesOf(rows);
    // Equal folded names may come in either order: compare folded.
    const auto folded = [](QStringList list) {
        for (QString& s : list)
            s = s.toCaseFolded();
        return list;
    };
    EXPECT_EQ(folded(ascending), folded(expected));
    sortRowsLimited(rows, SortNameDescending);
    QStringList descending = folded(expected);
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(folded(familiesOf(rows)), descending);
}

}  // namespace
