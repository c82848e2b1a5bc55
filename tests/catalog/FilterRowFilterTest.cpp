// The in-memory filter of the catalogue: the per-row and per-style tests,
// the tag and facet passes, the special views, the sort orders and the
// small text helpers.
#include "catalog/filter/ClassificationBatch.h"
#include "catalog/filter/FilterState.h"
#include "catalog/filter/RowFilter.h"
#include "catalog/filter/SortOrders.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Builds small font rows in memory, runs one catalogue function on them and compares the result,
// usually as an ordered list of family names. The library tests start from the neutral
// RowFilterInputs below, switch on the fields under test and call filterLibraryRows. The tag pass,
// the facet pass and the sorters change the list they are given, so their tests hand over a fresh
// copy per case. The later tests cover the SQL and cache key texts and the writing of
// classification results back into rows. In the tables, a text or mode number is streamed into the
// assertion so that a failure names its case.
FontStyleItem style(const QString& name, const QString& path)
{
    FontStyleItem s;
    s.styleName = name;
    s.filePath = path;
    s.format = QStringLiteral("TTF");
    s.glyphCount = 300;
    return s;
}

// A family with one file per style under /lib/<family>/.
FontItem family(const QString& name, const QStringList& styles = {QStringLiteral("Regular")},
                const QString& category = QStringLiteral("Sans-Serif"))
{
    FontItem row;
    row.family = name;
    row.category = category;
    row.format = QStringLiteral("TTF");
    row.styleCount = static_cast<int32_t>(styles.size());
    for (const QString& s : styles)
        row.styles.append(style(s, QStringLiteral("/lib/%1/%2.ttf").arg(name, s)));
    // value(0) gives an empty string for an empty list, so family(name, {}) yields a row without
    // styles, subfamily or path. Several sort tests rely on that bare form.
    row.subfamily = styles.value(0);
    // The row takes the path of its first style at this moment only. A test that changes a style's
    // path afterwards leaves the row with the old /lib/ path unless it resets that too.
    row.filePath = row.styles.isEmpty() ? QString() : row.styles.first().filePath;
    return row;
}

// Keeps the order of the rows, so comparing the result checks the order as well as the membership.
// With withStyle a row reads like "Inter/Bold".
QStringList names(const QList<FontItem>& rows, bool withStyle = false)
{
    QStringList out;
    for (const FontItem& r : rows)
        out << (withStyle ? r.family + QLatin1Char('/') + r.subfamily : r.family);
    return out;
}

// Takes its list by value, so the caller's list stays as it was. It serves the checks where the
// order of the result is not part of the expectation.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

RowFilterInputs inputs()
{
    RowFilterInputs in;
    in.filterMode = 0;
    return in;
}

// The expected names stand in source order, so these cases also require the filter to keep that
// order. For "roboto serif", Roboto passes because its category Sans-Serif contains the second
// word, Roboto Mono fails on Monospace, and Merriweather has the serif but not the name.
TEST(RowFilter, SearchAndCategoryOfTheLibrary)
{
    const QList<FontItem> source = {
        family(QStringLiteral("Roboto Mono"), {QStringLiteral("Regular"), QStringLiteral("Bold")},
               QStringLiteral("Monospace")),
        family(QStringLiteral("Roboto"), {QStringLiteral("Regular")}, QStringLiteral("Sans-Serif")),
        family(QStringLiteral("Merriweather"), {QStringLiteral("Regular")}, QStringLiteral("Serif")),
        family(QStringLiteral("Rockwell"), {QStringLiteral("Regular")}, QStringLiteral("Slab Serif")),
        family(QStringLiteral("Fira Code"), {QStringLiteral("Bold")}, QStringLiteral("Monospace")),
    };
    struct Case {
        const char* name;
        QString search;
        QString category;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"category is a substring: Serif keeps Sans-Serif and Slab Serif", {}, QStringLiteral("Serif"),
         {QStringLiteral("Roboto"), QStringLiteral("Merriweather"), QStringLiteral("Rockwell")}},
        {"All is no category", {}, QStringLiteral("All"),
         {QStringLiteral("Roboto Mono"), QStringLiteral("Roboto"), QStringLiteral("Merriweather"),
          QStringLiteral("Rockwell"), QStringLiteral("Fira Code")}},
        {"words in any order", QStringLiteral("roboto mono"), {}, {QStringLiteral("Roboto Mono")}},
        {"words reversed", QStringLiteral("mono roboto"), {}, {QStringLiteral("Roboto Mono")}},
        {"a word may be in the category", QStringLiteral("fira monospace"), {}, {QStringLiteral("Fira Code")}},
        {"every word must be found", QStringLiteral("roboto serif"), {}, {QStringLiteral("Roboto")}},
        {"no match", QStringLiteral("helvetica"), {}, {}},
    };
    for (const Case& c : cases) {
        // New inputs for each case keep a search text or category from leaking into the next one.
        RowFilterInputs in = inputs();
        in.searchText = c.search;
        in.categoryText = c.category;
        EXPECT_EQ(names(filterLibraryRows(source, true, in, true)), c.expected) << c.name;
    }
}

TEST(RowFilter, GroupedRowsShowTheFirstPassingStyleAndStyleSearchesListEveryStyle)
{
    const QList<FontItem> source = {
        family(QStringLiteral("Inter"), {QStringLiteral("Regular"), QStringLiteral("Bold"), QStringLiteral("Bold Italic")}),
        family(QStringLiteral("Lora"), {QStringLiteral("Regular")}),
    };
    RowFilterInputs in = inputs();
    // This word is in the family name, so the three styles stay together in one row, and Lora
    // drops out.
    in.searchText = QStringLiteral("inter");
    QList<FontItem> out = filterLibraryRows(source, true, in, true);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].subfamily, QStringLiteral("Regular"));
    EXPECT_EQ(out[0].styles.size(), 3);  // the family keeps all its styles

    in.searchText = QStringLiteral("bold");  // style words only: one row per style even when grouped
    out = filterLibraryRows(source, true, in, true);
    EXPECT_EQ(names(out, true), (QStringList{QStringLiteral("Inter/Bold"), QStringLiteral("Inter/Bold Italic")}));
    // The split row counts itself only, although the source family holds three styles.
    EXPECT_EQ(out[0].styleCount, 1);
    // Rows split from one family need different ids, or code that looks rows up by id could not
    // tell Bold from Bold Italic.
    EXPECT_NE(out[0].familyId, out[1].familyId);
    // The source row points at Regular.ttf, so this path can only have come from the matching
    // style.
    EXPECT_EQ(out[0].filePath, QStringLiteral("/lib/Inter/Bold.ttf"));
}

// With an empty style list there is nothing to loop over, yet the row must not vanish from the
// flat list. It comes out once, with the style name filled in as Regular and its own path kept.
TEST(RowFilter, RowWithoutStylesIsJudgedAsRegular)
{
    FontItem bare = family(QStringLiteral("Bare"), {});
    bare.subfamily.clear();
    bare.filePath = QStringLiteral("/lib/bare.ttf");
    RowFilterInputs in = inputs();
    in.groupByFamily = false;
    const QList<FontItem> out = filterLibraryRows({bare}, false, in, true);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].subfamily, QStringLiteral("Regular"));
    EXPECT_EQ(out[0].filePath, QStringLiteral("/lib/bare.ttf"));
}

// Each fixture differs from a plain family in the few fields that one or two cases test. A row
// missing from an expected list is therefore missing because of the filter that case sets.
TEST(RowFilter, PropertyAndAdvancedFilters)
{
    FontItem variable = family(QStringLiteral("Varia"));
    variable.isVariable = true;
    variable.styles[0].isVariable = true;
    // Both values differ from the 2 that the cases ask for. The row can then pass the weight case
    // only through the exemption for variable fonts, and it fails the x-height case, where there
    // is none.
    variable.styles[0].propWeight = 0;
    variable.styles[0].propXHeight = 0;
    FontItem heavy = family(QStringLiteral("Heavy"));
    heavy.styles[0].propWeight = 2;
    heavy.styles[0].propXHeight = 2;
    // Carries the capitals value without any mixed casing, so it is the name that has to keep it
    // out of the capitals case.
    FontItem emoji = family(QStringLiteral("Noto Emoji"));
    emoji.styles[0].propCase = 1;
    FontItem bebas = family(QStringLiteral("Bebas Neue"));
    bebas.styles[0].propCase = 1;
    bebas.styles[0].casing = QStringLiteral("mixed");
    // Has the same propCase and casing as Bebas Neue, so only the names can separate the two.
    // Bebas Neue passes the capitals case and this one does not.
    FontItem capsMixed = family(QStringLiteral("Caps Face"));
    capsMixed.styles[0].propCase = 1;
    capsMixed.styles[0].casing = QStringLiteral("mixed");
    FontItem mono = family(QStringLiteral("Courier"));
    // Set on the row and not on its style: the row's class alone is enough for the filter to keep
    // or drop it.
    mono.classification = 5;
    // The flag and the licence disagree on purpose. The Google flag wins both times: the row
    // appears under open source and is absent under commercial.
    FontItem google = family(QStringLiteral("Open Thing"));
    google.isGoogle = true;
    google.styles[0].licenseCategory = QStringLiteral("commercial");
    FontItem personal = family(QStringLiteral("Personal Thing"));
    personal.styles[0].licenseCategory = QStringLiteral("personal");
    FontItem sold = family(QStringLiteral("Sold"));
    sold.styles[0].licenseCategory = QStringLiteral("commercial");
    sold.designer = QStringLiteral("Adrian Frutiger");
    const QList<FontItem> source = {variable, heavy, emoji, bebas, capsMixed, mono, google, personal, sold};

    struct Case {
        const char* name;
        std::function<void(RowFilterInputs&)> set;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"weight 2 keeps every variable family", [](RowFilterInputs& in) { in.snapshot.weight = 2; },
         {QStringLiteral("Varia"), QStringLiteral("Heavy")}},
        {"x-height 2 does not exempt variable families", [](RowFilterInputs& in) { in.snapshot.xHeight = 2; },
         {QStringLiteral("Heavy")}},
        {"capitals only: no emoji, mixed casing needs a capitals word",
         [](RowFilterInputs& in) { in.snapshot.caseFilter = 1; }, {QStringLiteral("Bebas Neue")}},
        {"monospace 0 drops class 5", [](RowFilterInputs& in) { in.snapshot.monospace = 0; },
         {QStringLiteral("Varia"), QStringLiteral("Heavy"), QStringLiteral("Noto Emoji"), QStringLiteral("Bebas Neue"),
          QStringLiteral("Caps Face"), QStringLiteral("Open Thing"), QStringLiteral("Personal Thing"),
          QStringLiteral("Sold")}},
        {"open source keeps Google rows whatever their licence",
         [](RowFilterInputs& in) { in.license = QStringLiteral("Open Source (OFL)"); }, {QStringLiteral("Open Thing")}},
        {"personal keeps the personal class", [](RowFilterInputs& in) { in.license = QStringLiteral("Personal Use Only"); },
         {QStringLiteral("Personal Thing")}},
        {"commercial keeps the commercial class but no Google row",
         [](RowFilterInputs& in) { in.license = QStringLiteral("Commercial"); }, {QStringLiteral("Sold")}},
        {"designer is a substring in any case", [](RowFilterInputs& in) { in.designer = QStringLiteral("frutig"); },
         {QStringLiteral("Sold")}},
        {"classification 5 also takes monospace flags", [](RowFilterInputs& in) { in.snapshot.classification = 5; },
         {QStringLiteral("Courier")}},
    };
    for (const Case& c : cases) {
        RowFilterInputs in = inputs();
        c.set(in);
        EXPECT_EQ(names(filterLibraryRows(source, true, in, true)), c.expected) << c.name;
    }
}

// "/data/fonts2/b.ttf" begins with the text "/data/fonts", so a plain prefix test would let
// Sibling in. The match has to end at a path separator.
TEST(RowFilter, FolderViewComparesWholePathComponents)
{
    FontItem inside = family(QStringLiteral("Inside"));
    // Only the style's path changes here; the row still points at /lib/Inside/Regular.ttf. The
    // folder match therefore has to look at the files of the styles.
    inside.styles[0].filePath = QStringLiteral("/data/fonts/a.ttf");
    FontItem sibling = family(QStringLiteral("Sibling"));
    sibling.styles[0].filePath = QStringLiteral("/data/fonts2/b.ttf");
    FontItem deep = family(QStringLiteral("Deep"));
    deep.styles[0].filePath = QStringLiteral("/data/fonts/sub/c.ttf");
    RowFilterInputs in = inputs();
    in.filterMode = FolderView;
    // Three spellings of one folder, with a trailing slash and with a "." component, must give the
    // same rows, so the folder path has to be normalised before it is compared.
    for (const QString& folder : {QStringLiteral("/data/fonts"), QStringLiteral("/data/fonts/"),
                                  QStringLiteral("/data/./fonts")}) {
        in.activeFolderPath = folder;
        EXPECT_EQ(names(filterLibraryRows({inside, sibling, deep}, false, in, true)),
                  (QStringList{QStringLiteral("Inside"), QStringLiteral("Deep")}))
            << folder.toStdString();
    }
    // The root already ends in a slash. Adding another one before the comparison would look for
    // "//" and find nothing.
    EXPECT_TRUE(isPathInsideFolder(QStringLiteral("/a/b.ttf"), QStringLiteral("/")));
    EXPECT_FALSE(isPathInsideFolder(QStringLiteral("/fonts2/x.ttf"), QStringLiteral("/fonts")));
    EXPECT_FALSE(isPathInsideFolder(QString(), QStringLiteral("/fonts")));
}

TEST(RowFilter, FolderViewListsThatFoldersFilesOnly)
{
    // Lato from the system (protected) and two Lato files of the user's
    // folder, merged into one family: the folder's view shows the user's two,
    // unlocked.
    FontItem lato = family(QStringLiteral("Lato"), {QStringLiteral("Black"), QStringLiteral("Bold"),
                                                    QStringLiteral("Italic"), QStringLiteral("Regular")});
    lato.isSystem = lato.isProtected = true;
    // Styles 0 and 2, Black and Italic, become the system files; 1 and 3, Bold and Regular, go to
    // the user's folder below. The mix shows that styles are picked one by one and not as a
    // leading or trailing run.
    for (int i : {0, 2}) {
        lato.styles[i].filePath = QStringLiteral("/usr/share/fonts/truetype/lato/Lato-%1.ttf").arg(i);
        lato.styles[i].isSystem = lato.styles[i].isProtected = true;
    }
    lato.styles[1].filePath = QStringLiteral("/home/ann/fonts/Lato-Bold.ttf");
    lato.styles[3].filePath = QStringLiteral("/home/ann/fonts/Lato-Regular.ttf");
    // Points the row at a system file, so the last check passes only if the view moves the row to
    // one of the files it kept.
    lato.filePath = lato.styles[0].filePath;
    RowFilterInputs in = inputs();
    in.filterMode = FolderView;
    in.activeFolderPath = QStringLiteral("/home/ann/fonts");
    const QList<FontItem> shown = filterLibraryRows({lato}, false, in, true);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].styleCount, 2);
    ASSERT_EQ(shown[0].styles.size(), 2);
    EXPECT_EQ(shown[0].styles[0].styleName, QStringLiteral("Bold"));
    EXPECT_EQ(shown[0].styles[1].styleName, QStringLiteral("Regular"));
    // The source row has both flags set because of its system files. Once those are gone the flags
    // must follow the remaining styles, or the user's own files would appear locked.
    EXPECT_FALSE(shown[0].isSystem);
    EXPECT_FALSE(shown[0].isProtected) << "the lock belongs to protected files only";
    EXPECT_TRUE(shown[0].filePath.startsWith(QStringLiteral("/home/ann/fonts/")));
}

TEST(RowFilter, TagsCombineWithAndAndSearchFindsTagNames)
{
    const FontItem a = family(QStringLiteral("Alpha"));
    const FontItem b = family(QStringLiteral("Beta"), {QStringLiteral("Regular"), QStringLiteral("Bold")});
    const FontItem c = family(QStringLiteral("Gamma"));
    QHash<QString, QSet<QString>> tags;
    // Beta carries t1 on its Bold file and t2 on its Regular file. No single file has both tags,
    // so the two-tag case keeps Beta only if the tags are collected over the whole family.
    tags[QStringLiteral("t1")] = {rowPathKey(a.filePath), rowPathKey(b.styles[1].filePath)};
    tags[QStringLiteral("t2")] = {rowPathKey(b.styles[0].filePath), rowPathKey(c.filePath)};

    struct Case {
        const char* name;
        QStringList active;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"one tag", {QStringLiteral("t1")}, {QStringLiteral("Alpha"), QStringLiteral("Beta")}},
        {"two tags: both on the family's files", {QStringLiteral("t1"), QStringLiteral("t2")}, {QStringLiteral("Beta")}},
        {"a tag no font carries empties the view", {QStringLiteral("nope")}, {}},
        {"no tags keep everything", {}, {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}},
    };
    for (const Case& cs : cases) {
        QList<FontItem> rows = {a, b, c};
        applyTagFilter(rows, cs.active, tags);
        EXPECT_EQ(names(rows), cs.expected) << cs.name;
    }

    RowFilterInputs in = inputs();
    in.searchText = QStringLiteral("CLIENT");
    // The names are stored under rowPathKey, the same key the tag sets use. No family here has
    // "client" in its name, so Gamma can be found only through its tag, and only if the case of
    // the letters is ignored.
    in.tagNamesByPath.insert(rowPathKey(c.filePath), {QStringLiteral("Client work")});
    EXPECT_EQ(names(filterLibraryRows({a, b, c}, true, in, true)), QStringList{QStringLiteral("Gamma")});
}

// The variable flag and the OTF format are set on a style while the row keeps its plain values, so
// a pass that read the row alone would miss both. Two facets must both hold, and as no fixture is
// both variable and OpenType the result is empty.
TEST(RowFilter, FacetPassLooksAtRowAndStyles)
{
    FontItem plain = family(QStringLiteral("Plain"));
    FontItem varStyle = family(QStringLiteral("VarStyle"));
    varStyle.styles[0].isVariable = true;
    FontItem colorName = family(QStringLiteral("Colorful"));
    FontItem otf = family(QStringLiteral("Otf"));
    otf.styles[0].format = QStringLiteral("OTF");
    struct Case {
        const char* name;
        std::function<void(RowFilterInputs&)> set;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"variable", [](RowFilterInputs& in) { in.facetVariable = true; }, {QStringLiteral("VarStyle")}},
        {"colour by name", [](RowFilterInputs& in) { in.facetColor = true; }, {QStringLiteral("Colorful")}},
        {"opentype by a style's format", [](RowFilterInputs& in) { in.facetOpenType = true; }, {QStringLiteral("Otf")}},
        {"two facets at once", [](RowFilterInputs& in) { in.facetOpenType = in.facetVariable = true; }, {}},
    };
    for (const Case& c : cases) {
        RowFilterInputs in = inputs();
        c.set(in);
        QList<FontItem> rows = {plain, varStyle, colorName, otf};
        applyFacetPass(rows, in);
        EXPECT_EQ(names(rows), c.expected) << c.name;
    }
}

TEST(RowFilter, SpecialViewsSearchTheSameFieldsAsTheLibrary)
{
    FontItem g = family(QStringLiteral("Lobster"), {QStringLiteral("Regular")}, QStringLiteral("Display"));
    g.isGoogle = true;
    FontItem s = family(QStringLiteral("DejaVu Sans"), {QStringLiteral("Condensed")});
    s.subfamily = QStringLiteral("Condensed");
    RowFilterInputs in = inputs();
    in.searchText = QStringLiteral("display");
    EXPECT_EQ(names(filterGoogleViewRows({g}, in)), QStringList{QStringLiteral("Lobster")});  // category counts
    // A Google row given to the system view is kept, and a row without the Google flag is kept by
    // the Google view below. These functions search the rows they receive and do not sort them out
    // by origin.
    EXPECT_EQ(names(filterSystemViewRows({g}, in)), QStringList{QStringLiteral("Lobster")});
    in.searchText = QStringLiteral("condensed");
    EXPECT_EQ(names(filterSystemViewRows({s}, in)), QStringList{QStringLiteral("DejaVu Sans")});  // style name counts
    EXPECT_EQ(names(filterGoogleViewRows({s}, in)), QStringList{QStringLiteral("DejaVu Sans")});
    in.snapshot.weight = 2;  // property filters are not applied to grouped Google rows
    in.searchText.clear();
    EXPECT_EQ(filterGoogleViewRows({g}, in).size(), 1);
}

// The member set holds Alpha's Bold file, while Alpha's row points at Regular, so the match has to
// go through the styles. Flagged is not in the set and enters only through isFavorite, when the
// boolean argument is true; with false it stays out.
TEST(RowFilter, MemberRowsAreFoundByAnyFileOfTheFamily)
{
    const FontItem a = family(QStringLiteral("Alpha"), {QStringLiteral("Regular"), QStringLiteral("Bold")});
    FontItem fav = family(QStringLiteral("Flagged"));
    fav.isFavorite = true;
    const FontItem other = family(QStringLiteral("Other"));
    QSet<QString> members = {a.styles[1].filePath, rowPathKey(a.styles[1].filePath)};
    RowFilterInputs in = inputs();
    EXPECT_EQ(sorted(names(selectMemberRows({a, fav, other}, {}, members, true, in))),
              (QStringList{QStringLiteral("Alpha"), QStringLiteral("Flagged")}));
    EXPECT_EQ(names(selectMemberRows({a, fav, other}, {}, members, false, in)), QStringList{QStringLiteral("Alpha")});
}

TEST(SortOrders, GroupedDescendingPutsLettersFirst)
{
    const QStringList expected = {QStringLiteral("Zeta"),   QStringLiteral("alpha"),      QStringLiteral("9 Point"),
                                  QStringLiteral("#Hash"),  QStringLiteral("\u00c9mile"), QStringLiteral("   ")};
    // In any order, and already in ascending name order (the load order).
    const QStringList inputs[] = {
        {QStringLiteral("#Hash"), QStringLiteral("alpha"), QStringLiteral("   "), QStringLiteral("\u00c9mile"),
         QStringLiteral("9 Point"), QStringLiteral("Zeta")},
        {QStringLiteral("   "), QStringLiteral("#Hash"), QStringLiteral("9 Point"), QStringLiteral("alpha"),
         QStringLiteral("Zeta"), QStringLiteral("\u00c9mile")},
    };
    for (const QStringList& input : inputs) {
        QList<FontItem> rows;
        for (const QString& n : input)
            rows.append(family(n, {}));
        sortRowsByNameDescendingGrouped(rows);
        EXPECT_EQ(names(rows), expected) << input.join(u'|').toStdString();
    }
    // The name starts with a full-width Z and e. They must be folded to plain "Ze" before
    // grouping, or the name would not land in group 0.
    const InitialGroupKey wide = initialGroupKey(QStringLiteral("\uff3a\uff45ta"));
    EXPECT_EQ(wide.group, 0);
    EXPECT_TRUE(wide.key.startsWith(QLatin1String("Ze")));
}

TEST(SortOrders, EachModeOrdersByItsKey)
{
    const auto make = [](const char* name, int64_t written, int64_t size, int styles, int64_t used) {
        FontItem r = family(QString::fromLatin1(name), {});
        r.lastWriteTime = written;
        r.fileSize = size;
        r.styleCount = styles;
        r.lastUsedTime = used;
        return r;
    };
    // The numbers are chosen so that each sort key gives a different order: by date d, b, c, a and
    // by size a, c, b, d. A mode that reads the wrong field therefore fails.
    const QList<FontItem> source = {make("b", 30, 100, 1, 0), make("a", 10, 300, 3, 500), make("c", 20, 200, 2, 900),
                                    make("d", 40, 50, 4, 0)};
    struct Case {
        int mode;
        QStringList full;
        QStringList limited;
    };
    const QStringList abcd = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    const QStringList dcba = {QStringLiteral("d"), QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")};
    const QStringList byDate = {QStringLiteral("d"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")};
    const QStringList bySize = {QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("d")};
    const QStringList byStyles = {QStringLiteral("d"), QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b")};
    // Recently used: last use first, never used ones newest file first.
    const QStringList byUse = {QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("b")};
    // Mode 42 stands for an unknown mode: the rows must stay in source order and not fall back to
    // sorting by name.
    const QStringList unchanged = {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d")};
    const std::vector<Case> cases = {
        {0, abcd, abcd},       {1, dcba, dcba},         {2, byDate, byDate}, {3, bySize, bySize},
        {4, byStyles, byStyles}, {5, byUse, byUse},     {42, unchanged, unchanged},
    };
    for (const Case& c : cases) {
        QList<FontItem> full = source;
        // The empty text is the search. With a search present, the rank of the match would take
        // part in the order and hide the sort mode.
        sortRowsFull(full, c.mode, {}, LibraryView);
        EXPECT_EQ(names(full), c.full) << "full, mode " << c.mode;
        QList<FontItem> limited = source;
        sortRowsLimited(limited, c.mode);
        EXPECT_EQ(names(limited), c.limited) << "limited, mode " << c.mode;
    }
    // The usage views keep their own order whatever the sort mode.
    QList<FontItem> recent = source;
    // Mode 3 alone would put a, the largest file, first. Getting c and then a proves that last use
    // decides. Only these two rows have ever been used, so the check stops after them.
    sortRowsFull(recent, 3, {}, RecentView);
    EXPECT_EQ(names(recent).mid(0, 2), (QStringList{QStringLiteral("c"), QStringLiteral("a")}));
}

// The numbers are padded to two digits, F00 to F39, so text order equals creation order. That lets
// the sorted result be compared with the source to show that no row was lost or doubled.
TEST(SortOrders, ShuffleDrawsANewOrderInEveryDispatch)
{
    QList<FontItem> source;
    for (int i = 0; i < 40; ++i)
        source.append(family(QStringLiteral("F%1").arg(i, 2, 10, QLatin1Char('0')), {}));
    // The unary plus turns each lambda into a plain function pointer. Two lambdas have different
    // types, and the braced list needs a single one.
    for (auto sorter : {+[](QList<FontItem>& r) { sortRowsFull(r, SortShuffle, {}, LibraryView); },
                        +[](QList<FontItem>& r) { sortRowsLimited(r, SortShuffle); }}) {
        QList<FontItem> rows = source;
        sorter(rows);
        EXPECT_NE(names(rows), names(source));  // 1 in 40! to fail by chance
        EXPECT_EQ(sorted(names(rows)), names(source));
    }
}

// Sans matches the search exactly and leads although its style name is long. The other two
// families are equally long and hold the word at the same place, so the style decides: Bold with 4
// letters goes before Regular with 7, against the ascending name order.
TEST(SortOrders, SearchRankPrefersShorterStyleNames)
{
    FontItem bold = family(QStringLiteral("Zed Sans"), {});
    bold.subfamily = QStringLiteral("Bold");
    FontItem regular = family(QStringLiteral("Abc Sans"), {});
    regular.subfamily = QStringLiteral("Regular");
    FontItem exact = family(QStringLiteral("Sans"), {});
    exact.subfamily = QStringLiteral("Regular");
    QList<FontItem> rows = {regular, bold, exact};
    sortRowsFull(rows, SortNameAscending, QStringLiteral("Sans"), LibraryView);
    EXPECT_EQ(names(rows), (QStringList{QStringLiteral("Sans"), QStringLiteral("Zed Sans"), QStringLiteral("Abc Sans")}));
    // The stand-alone comparison gives the same order.
    const SearchRankLess less(QStringLiteral("Sans"));
    EXPECT_TRUE(less(exact, bold));
    EXPECT_TRUE(less(bold, regular));
    EXPECT_FALSE(less(regular, bold));
}

// Each single quote is doubled, so a text of two quotes becomes four. An empty clause adds
// nothing, not even "()". AND appears only from the second clause on, and the brackets keep a
// clause containing OR in one piece.
TEST(SqlText, QuotesAndClauses)
{
    EXPECT_EQ(escapeSqlQuotes("O'Neil's"), QByteArray("O''Neil''s"));
    EXPECT_EQ(escapeSqlQuotes("''"), QByteArray("''''"));
    QByteArray where;
    appendWhereClause(where, "");
    EXPECT_TRUE(where.isEmpty());
    appendWhereClause(where, "a = 1");
    EXPECT_EQ(where, QByteArray("(a = 1)"));
    appendWhereClause(where, "b = 2");
    EXPECT_EQ(where, QByteArray("(a = 1) AND (b = 2)"));
}

TEST(ViewCacheKeys, TextsOfTheKeys)
{
    EXPECT_EQ(pathListCacheKey(2, {}, 15, 0), QStringLiteral("mode2_col_count15_rev0"));
    // The collection name looks like a QString::arg placeholder. If the values were filled in by
    // chained arg calls, the next one would replace the %1 inside the name, so the name must come
    // through unchanged.
    EXPECT_EQ(pathListCacheKey(7, QStringLiteral("%1x"), 3, 4), QStringLiteral("mode7_col%1x_count3_rev4"));
    EXPECT_EQ(activeViewCacheKey(12, 3), QStringLiteral("mode1_active_12_rev3"));
}

TEST(ClassificationBatch, RowsAreFoundByFileInTheListWritten)
{
    FontItem a = family(QStringLiteral("Alpha"), {QStringLiteral("Regular"), QStringLiteral("Bold")});
    FontItem b = family(QStringLiteral("Beta"));
    // Differs from the helper's default category, so the check below can tell that an unclassified
    // result leaves the category alone.
    b.category = QStringLiteral("Display");
    QList<FontItem> first = {a, b};
    QList<FontItem> second = {b, a};  // the same families in another order

    Kernova::ClassificationItem bold;
    // This is Alpha's second file and not the one its row points at. The result must reach that
    // style and the row's class, but not the row's own weight.
    bold.filePath = a.styles[1].filePath;
    bold.classification = 0;
    bold.propWeight = 2;
    Kernova::ClassificationItem beta;
    beta.filePath = b.filePath;
    beta.classification = -1;
    beta.isMonospace = true;
    Kernova::ClassificationItem unknown;
    // Matches no row. It must be passed over without changing a row or adding an index to the
    // result.
    unknown.filePath = QStringLiteral("/not/held.ttf");
    unknown.classification = 3;

    for (QList<FontItem>* list : {&first, &second}) {
        const QList<int> changed = applyClassificationItems(*list, {bold, beta, unknown});
        // The indexes belong to the list passed in and come back ascending. In the second list the
        // first item hits row 1 and the next one row 0, and the answer is still 0, 1.
        EXPECT_EQ(changed, (QList<int>{0, 1}));
        const FontItem& alpha = list->at(list == &first ? 0 : 1);
        const FontItem& betaRow = list->at(list == &first ? 1 : 0);
        EXPECT_EQ(alpha.family, QStringLiteral("Alpha"));
        EXPECT_EQ(alpha.classification, 0);
        // Class 0 also rewrites the category text, which was Sans-Serif before, so the two stay in
        // step.
        EXPECT_EQ(alpha.category, QStringLiteral("Serif"));
        EXPECT_EQ(alpha.styles[1].propWeight, 2);  // the style whose file it is
        EXPECT_EQ(alpha.styles[0].propWeight, 1);
        EXPECT_EQ(alpha.propWeight, 1);             // the row's own file is another one
        EXPECT_EQ(betaRow.classification, 255);     // -1 reads back as unclassified
        EXPECT_EQ(betaRow.category, QStringLiteral("Display"));
        EXPECT_TRUE(betaRow.isMonospace);           // its own file: the row takes the properties
    }
}

}  // namespace
