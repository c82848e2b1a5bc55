// What the library filter works out once per list: the search over texts
// lower-cased then must answer as a case-insensitive test of the rows as
// they are, for plain ASCII and other texts alike, and follow a list that
// changed since; the facets of a row's styles may pass a row over, never
// let one through.
#include "catalog/filter/RowFilter.h"

#include <gtest/gtest.h>

namespace {

FontItem family(const QString& name, const QString& category, const QStringList& styles)
{
    FontItem row;
    row.family = name;
    row.category = category;
    row.format = QStringLiteral("TTF");
    row.styleCount = static_cast<int32_t>(styles.size());
    for (const QString& s : styles) {
        FontStyleItem st;
        st.styleName = s;
        st.filePath = QStringLiteral("/lib/%1/%2.ttf").arg(name, s);
        st.format = QStringLiteral("TTF");
        st.glyphCount = 300;
        row.styles.append(st);
    }
    row.subfamily = styles.value(0);
    row.filePath = row.styles.isEmpty() ? QString() : row.styles.first().filePath;
    return row;
}

QStringList found(const QList<FontItem>& source, const QString& search, const QString& category = QString())
{
    RowFilterInputs in;
    in.searchText = search;
    in.categoryText = category;
    QStringList out;
    for (const FontItem& r : filterLibraryRows(source, true, in, true))
        out << r.family + QLatin1Char('/') + r.subfamily;
    return out;
}

TEST(FilterFoldedSearch, MatchesAsACaseInsensitiveTestOfTheRows)
{
    const QList<FontItem> source = {
        family(QStringLiteral("ROBOTO Mono"), QStringLiteral("Monospace"), {QStringLiteral("Regular")}),
        family(QStringLiteral("Élan Sans"), QStringLiteral("Sans-Serif"), {QStringLiteral("Regular")}),
        family(QStringLiteral("Karla"), QStringLiteral("Sans-Serif"), {QStringLiteral("Regular")}),
        family(QStringLiteral("Vollkorn"), QStringLiteral("Serif"),
               {QStringLiteral("Regular"), QStringLiteral("Fett"), QStringLiteral("Ägyptisch")}),
    };
    struct Case {
        const char* name;
        QString search;
        QString category;
        QStringList expected;
    };
    const Case cases[] = {
        {"ascii text, other case", QStringLiteral("roboto MONO"), {}, {QStringLiteral("ROBOTO Mono/Regular")}},
        {"word in the category", QStringLiteral("monospace"), {}, {QStringLiteral("ROBOTO Mono/Regular")}},
        {"accented text", QStringLiteral("élan"), {}, {QStringLiteral("Élan Sans/Regular")}},
        // The Kelvin sign folds to k: the search text is not ASCII, the name is.
        {"non-ASCII search, ASCII name", QString(QChar(0x212A)) + QStringLiteral("arla"), {},
         {QStringLiteral("Karla/Regular")}},
        {"word only in a style", QStringLiteral("vollkorn FETT"), {}, {QStringLiteral("Vollkorn/Fett")}},
        {"accented word only in a style", QStringLiteral("vollkorn ägypt"), {},
         {QStringLiteral("Vollkorn/Ägyptisch")}},
        {"word in no text", QStringLiteral("roboto slab"), {}, {}},
        {"category filter, other case", QString(), QStringLiteral("SANS"),
         {QStringLiteral("Élan Sans/Regular"), QStringLiteral("Karla/Regular")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(source, c.search, c.category), c.expected) << c.name;
}

TEST(FilterFoldedSearch, FollowsAListThatChanged)
{
    QList<FontItem> source = {
        family(QStringLiteral("Alpha"), QStringLiteral("Serif"), {QStringLiteral("Regular")}),
        family(QStringLiteral("Beta"), QStringLiteral("Serif"), {QStringLiteral("Regular")}),
    };
    EXPECT_EQ(found(source, QStringLiteral("alpha")), QStringList{QStringLiteral("Alpha/Regular")});
    // The same list changed in place by its owner, and a new list of the
    // same length: neither may be answered from the texts of the first.
    source[0].family = QStringLiteral("Gamma");
    EXPECT_EQ(found(source, QStringLiteral("alpha")), QStringList());
    EXPECT_EQ(found(source, QStringLiteral("gamma")), QStringList{QStringLiteral("Gamma/Regular")});
    source[1].styles[0].styleName = QStringLiteral("Bold");
    source[1].subfamily = QStringLiteral("Bold");
    EXPECT_EQ(found(source, QStringLiteral("beta bold")), QStringList{QStringLiteral("Beta/Bold")});
    const QList<FontItem> other = {
        family(QStringLiteral("Delta"), QStringLiteral("Serif"), {QStringLiteral("Regular")}),
        family(QStringLiteral("Gamma"), QStringLiteral("Serif"), {QStringLiteral("Regular")}),
    };
    EXPECT_EQ(found(other, QStringLiteral("delta")), QStringList{QStringLiteral("Delta/Regular")});
}

TEST(FilterFoldedSearch, FacetsAreTestedStyleByStyle)
{
    FontItem laterVariable = family(QStringLiteral("Later"), QStringLiteral("Serif"),
                                    {QStringLiteral("Regular"), QStringLiteral("Variable")});
    laterVariable.styles[1].isVariable = true;
    const FontItem plain = family(QStringLiteral("Plain"), QStringLiteral("Serif"), {QStringLiteral("Regular")});
    // One style is variable, another is OpenType: no style is both.
    FontItem split = family(QStringLiteral("Split"), QStringLiteral("Serif"),
                            {QStringLiteral("Regular"), QStringLiteral("Bold")});
    split.styles[0].isVariable = true;
    split.styles[1].format = QStringLiteral("OTF");
    // Without styles, the row's own file stands for them.
    FontItem bare = family(QStringLiteral("Bare"), QStringLiteral("Serif"), {});
    bare.isVariable = true;
    bare.filePath = QStringLiteral("/lib/Bare.ttf");
    const QList<FontItem> source = {laterVariable, plain, split, bare};
    struct Case {
        const char* name;
        bool variable;
        bool openType;
        QStringList expected;
    };
    const Case cases[] = {
        {"variable", true, false,
         {QStringLiteral("Later/Variable"), QStringLiteral("Split/Regular"), QStringLiteral("Bare/Regular")}},
        {"opentype", false, true, {QStringLiteral("Split/Bold")}},
        {"both on one style", true, true, {}},
    };
    for (const Case& c : cases) {
        RowFilterInputs in;
        in.facetVariable = c.variable;
        in.facetOpenType = c.openType;
        QStringList out;
        for (const FontItem& r : filterLibraryRows(source, true, in, true))
            out << r.family + QLatin1Char('/') + r.subfamily;
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

}  // namespace
