// The shown rows as places in held lists: a filter, an order or a change of
// a shown row never copies or changes the list the rows come from.
#include "catalog/filter/FilterState.h"
#include "catalog/filter/RowFilter.h"
#include "catalog/filter/SortOrders.h"
#include "catalog/model/ShownRows.h"
#include "tests/catalog/CatalogTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

QList<FontItem> heldRows()
{
    QList<FontItem> rows;
    const char* const names[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo"};
    for (int i = 0; i < 5; ++i) {
        FontItem row;
        row.familyId = i + 1;
        row.family = QString::fromLatin1(names[i]);
        row.fileSize = (i * 37) % 5;  // 0, 2, 4, 1, 3
        row.isVariable = i % 2 == 0;
        FontStyleItem style;
        style.styleName = QStringLiteral("Regular");
        style.filePath = QStringLiteral("/fonts/%1.ttf").arg(row.family);
        style.format = QStringLiteral("TTF");
        style.isVariable = row.isVariable;
        row.subfamily = style.styleName;
        row.filePath = style.filePath;
        row.format = style.format;
        row.styles = {style};
        rows.append(row);
    }
    return rows;
}

QStringList families(const ShownRows& shown)
{
    QStringList out;
    for (const FontItem& row : shown)
        out.append(row.family);
    return out;
}

TEST(ShownRows, ViewChangesKeepTheHeldListShared)
{
    struct Case {
        const char* name;
        std::function<void(ShownRows&)> change;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"whole list", [](ShownRows&) {}, {"Alpha", "Bravo", "Charlie", "Delta", "Echo"}},
        {"largest file first", [](ShownRows& s) { sortRowsLimited(s, SortFileSize); },
         {"Charlie", "Echo", "Bravo", "Delta", "Alpha"}},
        {"name Z-A", [](ShownRows& s) { sortRowsLimited(s, SortNameDescending); },
         {"Echo", "Delta", "Charlie", "Bravo", "Alpha"}},
        {"kept then sorted",
         [](ShownRows& s) {
             s.keepIf([](const FontItem& r) { return r.isVariable; });
             sortRowsLimited(s, SortNameDescending);
         },
         {"Echo", "Charlie", "Alpha"}},
        {"row removed", [](ShownRows& s) { s.removeAt(1); }, {"Alpha", "Charlie", "Delta", "Echo"}},
        {"row inserted",
         [](ShownRows& s) {
             FontItem made;
             made.family = QStringLiteral("Made");
             s.insert(2, made);
         },
         {"Alpha", "Bravo", "Made", "Charlie", "Delta", "Echo"}},
        {"rows inserted into a sorted view, first and last",
         [](ShownRows& s) {
             sortRowsLimited(s, SortNameDescending);
             FontItem made;
             made.family = QStringLiteral("Made");
             s.insert(0, made);
             made.family = QStringLiteral("Last");
             s.insert(s.size(), made);
         },
         {"Made", "Echo", "Delta", "Charlie", "Bravo", "Alpha", "Last"}},
    };
    for (const Case& c : cases) {
        const QList<FontItem> held = heldRows();
        ShownRows shown(held);
        c.change(shown);
        EXPECT_EQ(families(shown), c.expected) << c.name;
        EXPECT_TRUE(shown.base().isSharedWith(held)) << c.name << ": the held rows were copied";
        EXPECT_EQ(shown.toList().size(), c.expected.size()) << c.name;
    }
}

TEST(ShownRows, ChangingAShownRowLeavesTheHeldListAsItWas)
{
    struct Case {
        const char* name;
        bool sorted;  // shown in an order of its own rather than whole
    };
    for (const Case c : {Case{"shown whole", false}, Case{"shown sorted", true}}) {
        const QList<FontItem> held = heldRows();
        ShownRows shown(held);
        if (c.sorted)
            sortRowsLimited(shown, SortNameDescending);
        shown[0].isActivated = true;
        EXPECT_TRUE(shown.at(0).isActivated) << c.name;
        for (const FontItem& row : held)
            EXPECT_FALSE(row.isActivated) << c.name << ": " << row.family.toStdString();
        // The other rows are still those of the held list.
        EXPECT_EQ(shown.at(1).family, c.sorted ? QStringLiteral("Delta") : QStringLiteral("Bravo")) << c.name;
    }
}

TEST(ShownRows, LibraryFilterShowsHeldRowsByPlace)
{
    const QList<FontItem> held = heldRows();
    QList<FontItem> withGoogle;
    FontItem google = held.first();
    google.family = QStringLiteral("Google Variable");
    google.isGoogle = true;
    withGoogle.append(google);

    RowFilterInputs in;
    in.facetVariable = true;
    ShownRows shown = filterLibraryShown(held, true, in, false);
    appendGoogleFlagRows(shown, withGoogle, in);
    // The library's VAR facet lists the fonts that are here, never Google's.
    EXPECT_EQ(families(shown), (QStringList{"Alpha", "Charlie", "Echo"}));
    // The Variable view lists Google's variable families too.
    RowFilterInputs variableView = in;
    variableView.filterMode = VariableView;
    ShownRows inView = filterLibraryShown(held, true, variableView, false);
    appendGoogleFlagRows(inView, withGoogle, variableView);
    EXPECT_TRUE(families(inView).contains(QStringLiteral("Google Variable")));
    EXPECT_TRUE(shown.base().isSharedWith(held));
    // The list form gives the same rows.
    EXPECT_EQ(filterLibraryRows(held, true, in, false).size(), 3);

    // A search of the whole library needs no filtering and shows it whole.
    const ShownRows whole = filterLibraryShown(held, true, RowFilterInputs(), false);
    EXPECT_TRUE(whole.isWholeOf(held));
}

// A name order keeps the folded names of the list it sorted, and a search
// the folded texts of the list it searched, for the next sort or keystroke
// over that list; once the list is replaced, nothing keeps it alive.
TEST(ShownRows, FilterAndOrderCachesLetAReplacedListGo)
{
    struct Case {
        const char* name;
        std::function<void(const QList<FontItem>&)> use;
    };
    const std::vector<Case> cases = {
        {"name Z-A", [](const QList<FontItem>& held) {
             ShownRows shown(held);
             sortRowsFull(shown, SortNameDescending, QString(), 0);
         }},
        {"name A-Z", [](const QList<FontItem>& held) {
             ShownRows shown(held);
             sortRowsFull(shown, 0, QString(), 0);
         }},
        {"search", [](const QList<FontItem>& held) {
             RowFilterInputs in;
             in.searchText = QStringLiteral("a");
             filterLibraryShown(held, false, in, true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<FontItem> held = heldRows();
        QList<FontItem> again = held;  // the same list, held by another owner
        c.use(held);
        const QString probe = held.first().family;
        held = QList<FontItem>();
        releaseFoldedNamesOfUnheldLists();
        releaseFoldedTextsOfUnheldLists();
        EXPECT_FALSE(probe.isDetached()) << "a list still held elsewhere keeps its cache";
        again = QList<FontItem>();
        releaseFoldedNamesOfUnheldLists();
        releaseFoldedTextsOfUnheldLists();
        EXPECT_TRUE(probe.isDetached()) << "the replaced list is still kept by a cache";
    }
}

// The model's row store lets a cache go of the list a write replaced, so
// the rows of an earlier view are not kept alive until the next sort.
using Kernova::Test::CatalogTest;

TEST_F(CatalogTest, AWriteOfTheModelsRowsLetsTheCachesGoOfTheListItReplaced)
{
    struct Case {
        const char* name;
        std::function<void(const QList<FontItem>&)> use;
    };
    const std::vector<Case> cases = {
        {"name order", [](const QList<FontItem>& held) {
             ShownRows shown(held);
             sortRowsFull(shown, SortNameDescending, QString(), 0);
         }},
        {"search", [](const QList<FontItem>& held) {
             RowFilterInputs in;
             in.searchText = QStringLiteral("a");
             filterLibraryShown(held, false, in, true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = makeModel();
        QList<FontItem> held = heldRows();
        FontCatalogModelTestAccess::setRows(*model, held);
        c.use(held);
        const QString probe = std::as_const(held).first().family;
        held = QList<FontItem>();
        FontCatalogModelTestAccess::setRows(*model, Kernova::Test::stubRows(3));
        EXPECT_TRUE(probe.isDetached()) << "the replaced rows are still kept by a cache";
    }
}

}  // namespace
