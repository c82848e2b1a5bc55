// The grid's selection on its own: kept by family (or style) key, so it
// follows the families through new loads and orders; ids follow the rows
// held now, and the keys of families the library lost are dropped.
#include "catalog/model/CatalogRowStore.h"
#include "catalog/views/CatalogSelection.h"

#include <gtest/gtest.h>

namespace {

// Drives CatalogSelection over short lists of rows, without a store or a model. Selecting records
// keys made from the rows; recompute then looks those keys up in the lists it is given and derives
// the ids, so it has to run after the rows or the selection change and before ids, flags or a
// description are read. The flags and the summary look only at selected rows that are shown, while
// count covers the whole selection.
FontItem familyRow(int id, const QString& family)
{
    FontItem row;
    row.familyId = id;
    row.family = family;
    row.filePath = QStringLiteral("/fonts/%1.ttf").arg(family);
    return row;
}

// A row of one style, its id made from its file and style as the ungrouped
// views make it.
FontItem styleRow(const QString& family, const QString& style)
{
    FontStyleItem s;
    s.styleName = style;
    s.filePath = QStringLiteral("/fonts/%1-%2.ttf").arg(family, style);
    FontItem row;
    row.family = family;
    row.filePath = s.filePath;
    row.styles = {s};
    // The mask clears the top bit, so the id cannot turn negative in the cast to a signed 32-bit
    // number. The same file and style give the same id again.
    row.familyId = static_cast<int32_t>(qHash(s.filePath + QLatin1Char('_') + s.styleName) & 0x7fffffffu);
    return row;
}

// Fills only the two lists given and leaves the rest of HeldRows at its defaults.
HeldRows heldOf(const QList<FontItem>& held, const QList<FontItem>& shown)
{
    HeldRows lists;
    lists.allRows = held;
    lists.rows = shown;
    return lists;
}

TEST(CatalogSelection, KeysFollowFamiliesThroughNewLoads)
{
    const QList<FontItem> first = {familyRow(1, "Alpha"), familyRow(2, "Bravo"), familyRow(3, "Charlie")};
    CatalogSelection selection;
    HeldRows lists = heldOf(first, first);
    // Selects rows 0 to 1, both ends included, and makes row 1 the anchor.
    selection.addRange(lists.rows, 0, 1, 1);
    selection.recompute(lists, false);
    EXPECT_EQ(selection.count(), 2);
    EXPECT_TRUE(selection.containsId(1));
    EXPECT_TRUE(selection.containsId(2));

    // Another load gives the same families other ids, in another order, and
    // gives Bravo's old id to a family never selected.
    const QList<FontItem> second = {familyRow(2, "Charlie"), familyRow(7, "Bravo"), familyRow(9, "Alpha")};
    // Alpha's id goes from 1 to 9 and Bravo's from 2 to 7, while 2 now belongs to Charlie. Ids
    // carried over from the first load would select the wrong family.
    lists = heldOf(second, second);
    // False although every id changed: the result tells of dropped keys, not of new ids.
    EXPECT_FALSE(selection.recompute(lists, false));
    EXPECT_EQ(selection.ids(), (QSet<int>{7, 9}));
    EXPECT_FALSE(selection.containsId(2)) << "an id inherited by another family is not selected";

    FontItem described;
    // Row 1 is Bravo in both loads, so the anchor still points at a selected row and describes it.
    ASSERT_TRUE(selection.describingRow(lists.rows, described));
    EXPECT_EQ(described.family, QStringLiteral("Bravo")) << "the anchor row (1) is selected";
}

TEST(CatalogSelection, FamiliesTheWholeLibraryLostAreDropped)
{
    const QList<FontItem> rows = {familyRow(1, "Alpha"), familyRow(2, "Bravo")};
    CatalogSelection selection;
    HeldRows lists = heldOf(rows, rows);
    selection.selectAllOf(lists.rows);
    const QList<FontItem> fewer = {familyRow(1, "Alpha")};
    lists = heldOf(fewer, fewer);
    // The second argument says whether the lists are the whole library. With false, a missing
    // Bravo may just be filtered out, so its key stays.
    EXPECT_FALSE(selection.recompute(lists, false)) << "a filtered view keeps what it does not show";
    EXPECT_EQ(selection.count(), 2);
    // With true, a family not found is really gone; its key is dropped and the result reports
    // that.
    EXPECT_TRUE(selection.recompute(lists, true));
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(selection.ids(), (QSet<int>{1}));
}

TEST(CatalogSelection, AStyleRowIsSelectedApartFromItsFamily)
{
    const FontItem bold = styleRow("Alpha", "Bold");
    const FontItem regular = styleRow("Alpha", "Regular");
    // A style's key carries its family's key inside, which familyOfKey takes out again.
    const QString key = CatalogSelection::keyOf(bold);
    EXPECT_TRUE(CatalogSelection::isStyleKey(key));
    EXPECT_EQ(CatalogSelection::familyOfKey(key), QStringLiteral("alpha"));
    EXPECT_FALSE(CatalogSelection::isStyleKey(CatalogSelection::keyOf(familyRow(1, "Alpha"))));

    CatalogSelection selection;
    // Nothing is in the held list, so the id of the bold row can only be found among the shown
    // rows.
    HeldRows lists = heldOf({}, QList<FontItem>{regular, bold});
    selection.toggle(key, 1);
    selection.recompute(lists, false);
    EXPECT_TRUE(selection.containsId(bold.familyId));
    EXPECT_FALSE(selection.containsId(regular.familyId));

    // Only the family's key is named, yet the selected style goes too, because the family inside
    // its key matches.
    selection.drop({}, {QStringLiteral("alpha")});
    EXPECT_TRUE(selection.isEmpty()) << "a family that went takes its styles' keys along";
}

TEST(CatalogSelection, FlagsDescribeTheSelectedShownRows)
{
    FontItem active = familyRow(1, "Alpha");
    active.isActivated = true;
    active.isFavorite = true;
    FontItem plain = familyRow(2, "Bravo");
    const QList<FontItem> rows = {active, plain};
    CatalogSelection selection;
    HeldRows lists = heldOf(rows, rows);
    selection.selectOnly(CatalogSelection::keyOf(active), 0);
    selection.recompute(lists, false);
    CatalogSelection::Flags flags = selection.flagsOver(lists.rows);
    EXPECT_TRUE(flags.hasActive);
    EXPECT_TRUE(flags.allFavorite);
    // One active row is enough for hasActive, but a single row that is no favourite ends
    // allFavorite.
    selection.toggle(CatalogSelection::keyOf(plain), 1);
    selection.recompute(lists, false);
    flags = selection.flagsOver(lists.rows);
    EXPECT_TRUE(flags.hasActive);
    EXPECT_FALSE(flags.allFavorite);
    // An empty key selects nothing; it must not be stored as a key itself.
    selection.selectOnly(QString(), 0);
    EXPECT_TRUE(selection.isEmpty());
}

TEST(CatalogSelection, PublishedFlagsChangeOnlyWhenTheSelectionDoes)
{
    FontItem active = familyRow(1, "Alpha");
    active.isActivated = true;
    FontItem favourite = familyRow(2, "Bravo");
    favourite.isFavorite = true;
    const ShownRows rows(QList<FontItem>{active, favourite});
    // The changed field is the expected result of publishFlags, which compares with the flags
    // published last, not with those of an empty selection.
    struct Case {
        const char* name;
        QVariantList indices;  // the selection, by shown row
        bool changed;
        bool hasActive;
        bool allFavorite;
    };
    // Each case starts from the one before it.
    const Case cases[] = {
        {"nothing selected: both false, as at the start", {}, false, false, false},
        {"the favourite", {1}, true, false, true},
        {"the same again", {1}, false, false, true},
        {"both", {0, 1}, true, true, false},
        {"rows out of range and words are skipped", {0, 1, 7, -1, QStringLiteral("x")}, false, true, false},
        {"cleared", {}, true, false, false},
    };
    CatalogSelection selection;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The selection is empty for a moment in each round, but nothing is published until it is
        // filled again. Selecting the same favourite twice therefore reports no change.
        selection.clear();
        // Rows 7 and -1 and the word "x" match no shown row and are passed over, which leaves the
        // same two rows as the case before and so no change to publish.
        selection.addIndices(rows, c.indices);
        HeldRows lists = heldOf({active, favourite}, {active, favourite});
        selection.recompute(lists, false);
        EXPECT_EQ(selection.publishFlags(rows), c.changed);
        EXPECT_EQ(selection.publishedFlags().hasActive, c.hasActive);
        EXPECT_EQ(selection.publishedFlags().allFavorite, c.allFavorite);
    }
}

// The batch flags count only the selected rows in view: a selection out of
// view (another filter, another view) shows no filled heart and no count,
// and keeps its ids.
TEST(CatalogSelection, BatchFlagsCoverTheSelectedRowsInView)
{
    FontItem favourite = familyRow(1, "Alpha");
    favourite.isFavorite = true;
    FontItem active = familyRow(2, "Bravo");
    active.isActivated = true;
    FontItem plain = familyRow(3, "Charlie");
    const QList<FontItem> held = {favourite, active, plain};
    struct Case {
        const char* name;
        QList<FontItem> selected;
        QList<FontItem> shown;
        bool hasActive;
        bool allFavorite;
        int count;
        QList<int> ids;
    };
    // In the fifth case Alpha and Bravo are selected but Alpha and Charlie are shown. Only Alpha
    // counts, which gives no active font, all favourites, a count of 1 and the id 1, while the
    // selection itself still holds two keys.
    const std::vector<Case> cases = {
        {"nothing selected", {}, held, false, false, 0, {}},
        {"a favourite out of view", {favourite}, {active, plain}, false, false, 0, {}},
        {"an active font out of view", {active}, {favourite, plain}, false, false, 0, {}},
        {"a favourite in view", {favourite}, held, false, true, 1, {1}},
        {"a favourite in view, an active one out of it", {favourite, active}, {favourite, plain}, false, true, 1, {1}},
        {"a favourite and a plain font", {favourite, plain}, held, false, false, 2, {1, 3}},
        {"an active font in view", {active, plain}, held, true, false, 2, {2, 3}},
        {"nothing in view", {favourite}, {}, false, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogSelection selection;
        for (const FontItem& row : c.selected)
            selection.add(row);
        const ShownRows shown(c.shown);
        // The held list is complete in every case and only the shown one varies, as it does when a
        // filter changes.
        selection.recompute(heldOf(held, c.shown), false);
        const CatalogSelection::Flags flags = selection.flagsOver(shown);
        EXPECT_EQ(flags.hasActive, c.hasActive);
        // With no selected row in view this must be false, although "all of none" would come out
        // true in a plain loop; otherwise the heart would be filled with nothing selected.
        EXPECT_EQ(flags.allFavorite, c.allFavorite);
        EXPECT_EQ(flags.shown, c.count);
        EXPECT_EQ(selection.shownIds(shown), c.ids);
        EXPECT_EQ(selection.count(), c.selected.size()) << "the selection out of view is kept";
        selection.publishFlags(shown);
        EXPECT_EQ(selection.publishedFlags().shown, c.count);
    }
}

TEST(CatalogSelection, TheSummaryDescribesTheAnchorOrTheFirstSelectedRow)
{
    FontItem alpha = familyRow(1, "Alpha");
    alpha.foundry = QStringLiteral("Type Co");
    const FontItem bravo = familyRow(2, "Bravo");
    const ShownRows rows(QList<FontItem>{alpha, bravo});
    HeldRows lists = heldOf({alpha, bravo}, {alpha, bravo});
    CatalogSelection selection;

    // An empty selection still gives a map with a count of 0, so a caller can read it without a
    // check of its own.
    QVariantMap map = selection.summary(rows);
    EXPECT_EQ(map.value("selectedCount").toInt(), 0);
    EXPECT_EQ(map.value("family").toString(), QString());

    selection.toggle(CatalogSelection::keyOf(alpha), 0);
    // The row toggled last becomes the anchor, here row 1.
    selection.toggle(CatalogSelection::keyOf(bravo), 1);
    selection.recompute(lists, false);
    map = selection.summary(rows);
    EXPECT_EQ(map.value("selectedCount").toInt(), 2);
    EXPECT_EQ(map.value("family").toString(), QStringLiteral("Bravo"));  // the anchor
    // Bravo has no foundry set, and the summary puts this text in place of the empty one.
    EXPECT_EQ(map.value("foundry").toString(), QStringLiteral("Unknown Foundry"));

    // Toggling Bravo again takes it out of the selection, so the summary cannot use row 1 and
    // falls back to the first selected row, Alpha.
    selection.toggle(CatalogSelection::keyOf(bravo), 1);  // the anchor is no longer selected
    selection.recompute(lists, false);
    map = selection.summary(rows);
    EXPECT_EQ(map.value("family").toString(), QStringLiteral("Alpha"));
    EXPECT_EQ(map.value("foundry").toString(), QStringLiteral("Type Co"));
}

TEST(CatalogSelection, AnAwaitedLoadIsTakenOnce)
{
    CatalogSelection selection;
    // While nothing is awaited, even a negative number must not pass for the load being waited
    // for.
    EXPECT_FALSE(selection.takeAwaitedLoad(-1));  // none awaited
    // Load 3 landing first must not use up the wait, so 4 is still accepted after it. Taking it
    // ends the wait, and the same number is refused the second time; otherwise a repeated landing
    // would select everything again.
    selection.selectAllAfterLoad(4);
    EXPECT_FALSE(selection.takeAwaitedLoad(3));   // an older load lands
    EXPECT_TRUE(selection.takeAwaitedLoad(4));
    EXPECT_FALSE(selection.takeAwaitedLoad(4));
}

}  // namespace
