// The grid's selection: ranges and indices, the summary and flags, and the
// selection kept by family across loads that give the rows new ids, so that
// a batch over it acts on the chosen families and on no other.
#include "tests/catalog/viewsTestSupport.h"

#include "library/organisation/CollectionStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace Kernova::Test;

namespace {

class ViewsSelectionTest : public ViewsTest {};

const QStringList kFive = {"Alpha", "Bravo", "Charlie", "Delta", "Echo"};

TEST_F(ViewsSelectionTest, RangesClampToTheRowsAndMoveTheAnchor)
{
    struct Case {
        const char* name;
        int from;
        int to;
        QStringList selected;
        QString summaryFamily;  // the anchor row's when it is selected, else the first selected
    };
    const std::vector<Case> cases = {
        {"backwards past the end", 7, 3, {"Delta", "Echo"}, "Delta"},
        {"from before the start", -4, 2, {"Alpha", "Bravo", "Charlie"}, "Charlie"},
        {"one row past the end", 9, 9, {"Echo"}, "Echo"},
    };
    setRows(families(kFive));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->clearSelection();
        QSignalSpy count(model.get(), &FontCatalogModel::selectedCountChanged);
        model->selectRange(c.from, c.to);
        EXPECT_EQ(selectedFamilies(), c.selected);
        EXPECT_EQ(model->selectedCount(), c.selected.size());
        EXPECT_EQ(count.count(), 1);
        EXPECT_EQ(model->selectedFontSummary().value("family").toString(), c.summaryFamily);
    }

    // A range adds to what is selected.
    model->selectSingle(0);
    model->selectRange(3, 4);
    EXPECT_EQ(selectedFamilies(), (QStringList{"Alpha", "Delta", "Echo"}));
}

TEST_F(ViewsSelectionTest, RangeOnNoRowsEmitsNothing)
{
    QSignalSpy count(model.get(), &FontCatalogModel::selectedCountChanged);
    QSignalSpy data(model.get(), &QAbstractItemModel::dataChanged);
    model->selectRange(0, 3);
    EXPECT_EQ(count.count(), 0);
    EXPECT_EQ(data.count(), 0);
}

TEST_F(ViewsSelectionTest, SingleIndicesToggleAndClear)
{
    setRows(families({"A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9"}));
    model->selectIndices({QStringLiteral("2"), 3, 99});
    EXPECT_EQ(selectedFamilies(), (QStringList{"A2", "A3"}));

    model->toggleSelection(5);
    model->toggleSelection(5);
    EXPECT_EQ(selectedFamilies(), (QStringList{"A2", "A3"}));
    EXPECT_EQ(model->selectedFontSummary().value("family").toString(), "A2");

    QSignalSpy count(model.get(), &FontCatalogModel::selectedCountChanged);
    model->selectSingle(-1);
    EXPECT_EQ(model->selectedCount(), 0);
    EXPECT_EQ(count.count(), 1);
    EXPECT_TRUE(selectedFamilies().isEmpty());
}

TEST_F(ViewsSelectionTest, SummaryAndFlagsFollowTheSelectedRows)
{
    QList<FontItem> list = families(kFive);
    list[1].isActivated = true;
    list[1].isFavorite = true;
    list[2].isFavorite = true;
    list[2].foundry = QStringLiteral("Type Co");
    setRows(list);

    model->selectSingle(0);
    QVariantMap summary = model->selectedFontSummary();
    EXPECT_EQ(summary.value("selectedCount").toLongLong(), 1);
    EXPECT_EQ(summary.value("foundry").toString(), "Unknown Foundry");
    EXPECT_FALSE(model->hasSelectedActive());
    EXPECT_FALSE(model->areAllSelectedFavorite());

    model->selectSingle(2);
    EXPECT_EQ(model->selectedFontSummary().value("foundry").toString(), "Type Co");
    EXPECT_TRUE(model->areAllSelectedFavorite());
    model->toggleSelection(1);
    EXPECT_TRUE(model->hasSelectedActive());
    EXPECT_TRUE(model->areAllSelectedFavorite());

    // Favouring the selection, or its one row, changes the flags at once:
    // the pill offers what the next click does.
    model->selectSingle(0);
    ASSERT_FALSE(model->areAllSelectedFavorite());
    QSignalSpy flags(model.get(), &FontCatalogModel::selectionStateChanged);
    model->favoriteSelected();
    EXPECT_TRUE(model->areAllSelectedFavorite());
    model->toggleFavorite(0);
    EXPECT_FALSE(model->areAllSelectedFavorite());
    model->favoriteSelected();
    model->unfavoriteSelected();
    EXPECT_FALSE(model->areAllSelectedFavorite());
    EXPECT_EQ(flags.count(), 4);
    EXPECT_EQ(model->selectedShownCount(), 1);

    model->clearSelection();
    EXPECT_EQ(model->selectedShownCount(), 0);
    summary = model->selectedFontSummary();
    EXPECT_EQ(summary.value("selectedCount").toLongLong(), 0);
    EXPECT_EQ(summary.value("family").toString(), "");
    EXPECT_FALSE(model->hasSelectedActive());
    EXPECT_FALSE(model->areAllSelectedFavorite());
}

// Loads number their rows afresh: after another view's load, the ids that
// named the chosen families name others.
TEST_F(ViewsSelectionTest, SelectionFollowsFamiliesAcrossLoads)
{
    model->setFilterMode(2);  // a view of part of the library
    tasks.clear();
    setRows(families(kFive));
    model->toggleSelection(1);  // Bravo, id 2
    model->toggleSelection(3);  // Delta, id 4
    ASSERT_EQ(selectedFamilies(), (QStringList{"Bravo", "Delta"}));

    struct Case {
        const char* name;
        QStringList shown;
        QStringList selected;
    };
    const std::vector<Case> cases = {
        {"ids 2 and 4 now name Delta and Foxtrot", {"Charlie", "Delta", "Echo", "Foxtrot"}, {"Delta"}},
        {"neither chosen family held", {"Golf", "Hotel", "India", "Juliet"}, {}},
        {"both back, in another order", {"Delta", "Alpha", "Bravo"}, {"Delta", "Bravo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setRows(families(c.shown));
        EXPECT_EQ(selectedFamilies(), c.selected);
        // Families not shown stay chosen.
        EXPECT_EQ(model->selectedCount(), 2);
    }

    // A batch over the selection in a view holding only Delta of the two
    // acts on Delta alone, not on the family that took Bravo's old id.
    setRows(families({"Charlie", "Delta", "Echo", "Foxtrot"}));
    model->activateSelected();
    ASSERT_TRUE(settle([&] { return !model->isBatchOperating(); }));
    const auto active = fake.engine->getActiveFonts();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_NE(active.front().find("Delta"), std::string::npos);
}

// The files "Add to Compare Studio" takes: the selected families shown
// first, then those a search hides, up to the limit asked for.
TEST_F(ViewsSelectionTest, SelectedFontFilesIncludeTheRowsASearchHides)
{
    const QList<FontItem> all = families(kFive);
    setRows(all);
    model->selectAll();
    ASSERT_EQ(model->selectedCount(), 5);
    // A search shows Delta and Bravo only; the other three are held, hidden.
    FontCatalogModelTestAccess::setRows(*model, all, {all.at(3), all.at(1)});
    ASSERT_EQ(model->selectedCount(), 5);

    auto familiesOf = [](const QVariantList& files) {
        QStringList out;
        for (const QVariant& f : files) {
            const QVariantMap m = f.toMap();
            EXPECT_FALSE(m.value(QStringLiteral("filePath")).toString().isEmpty());
            out << m.value(QStringLiteral("family")).toString();
        }
        return out;
    };
    EXPECT_EQ(familiesOf(model->selectedFontFiles(9)),
              (QStringList{"Delta", "Bravo", "Alpha", "Charlie", "Echo"}));
    EXPECT_EQ(familiesOf(model->selectedFontFiles(3)), (QStringList{"Delta", "Bravo", "Alpha"}));
    model->clearSelection();
    EXPECT_TRUE(model->selectedFontFiles(9).isEmpty());
}

// Selecting a collection shows it and selects its rows once they are
// there, never the rows of the view being left.
TEST_F(ViewsSelectionTest, SelectCollectionSelectsItsOwnRows)
{
    addFamilies(4);
    CollectionStore store(makeTempDir("selection-store"));
    (void)store.load();
    model->setCollectionStore(&store);
    (void)store.addFontsToCollection("col_brand", {"/fonts/" + familyName(2) + "-0.ttf", "/fonts/" + familyName(3) + "-0.ttf"});
    load(*model);
    ASSERT_EQ(rows().size(), 4);
    model->selectSingle(0);

    model->selectCollection(QStringLiteral("col_brand"));
    EXPECT_EQ(model->filterMode(), 7);
    tasks.runAll();
    const QStringList members = {QString::fromStdString(familyName(2)), QString::fromStdString(familyName(3))};
    EXPECT_EQ(selectedFamilies(), members);
    EXPECT_EQ(model->selectedCount(), 2);

    // Shown already: no load, the rows on screen are selected.
    model->clearSelection();
    model->selectCollection(QStringLiteral("col_brand"));
    EXPECT_EQ(tasks.size(), 0u);
    EXPECT_EQ(selectedFamilies(), members);
    tasks.runAll();
    model.reset();  // before the store it reads
}

TEST_F(ViewsSelectionTest, FamiliesTheLibraryNoLongerHasAreDropped)
{
    setRows(families(kFive));
    model->selectAll();
    ASSERT_EQ(model->selectedCount(), 5);
    QSignalSpy count(model.get(), &FontCatalogModel::selectedCountChanged);

    // The whole library, loaded again without Bravo and Delta.
    setRows(families({"Alpha", "Charlie", "Echo"}, 10));
    EXPECT_EQ(model->selectedCount(), 3);
    EXPECT_GE(count.count(), 1);
    EXPECT_EQ(selectedFamilies(), (QStringList{"Alpha", "Charlie", "Echo"}));
}

// A load in the middle of a batch gives the rows new ids; the batch still
// acts on the families it was started with.
TEST_F(ViewsSelectionTest, BatchKeepsItsFamiliesThroughALoad)
{
    QStringList names;
    for (int i = 0; i < 13; ++i)
        names << QStringLiteral("Batch%1").arg(i, 2, 10, QChar('0'));
    const QList<FontItem> first = families(names);
    setRows(first);
    QList<int> ids;
    for (int i = 0; i < 8; ++i)
        ids << first.at(i).familyId;  // Batch00 .. Batch07

    // Once the first step is applied, the same families are numbered
    // afresh: ids 7 and 8, still queued, now name Batch12 (outside the
    // batch) and Batch00.
    QList<FontItem> renumbered;
    for (int i = 0; i < 13; ++i)
        renumbered << family(i + 1, names.at((i + 6) % 13));
    bool reloaded = false;
    QObject::connect(model.get(), &FontCatalogModel::batchProgressChanged, [&] {
        if (model->batchCurrent() == 6 && !reloaded) {
            reloaded = true;
            setRows(renumbered);
        }
    });
    model->startBatchActivation(true, ids);
    ASSERT_TRUE(settle([&] { return !model->isBatchOperating(); }));
    ASSERT_TRUE(reloaded);

    std::set<std::string> activeFamilies;
    for (const std::string& path : fake.engine->getActiveFonts())
        activeFamilies.insert(std::filesystem::path(path).stem().string());
    std::set<std::string> expected;
    for (int i = 0; i < 8; ++i)
        expected.insert(names.at(i).toStdString() + "-0");
    EXPECT_EQ(activeFamilies, expected);
}

TEST_F(ViewsSelectionTest, BatchTellsHowManyFilesFailed)
{
    QList<FontItem> list = families({"Good", "Locked", "Fine"});
    fake.protectedFiles.push_back(list.at(1).filePath.toStdString());
    setRows(list);
    model->selectAll();
    QSignalSpy toasts(model.get(), &FontCatalogModel::folderSyncToast);
    model->activateSelected();
    ASSERT_TRUE(settle([&] { return !model->isBatchOperating(); }));

    const QList<FontItem> after = rows();
    EXPECT_TRUE(after.at(0).isActivated);
    EXPECT_FALSE(after.at(1).isActivated);
    EXPECT_TRUE(after.at(2).isActivated);
    ASSERT_EQ(toasts.count(), 1);
    EXPECT_EQ(toasts.at(0).at(0).toString(), "1 font file could not be activated.");
    EXPECT_TRUE(model->hasSelectedActive());
}

}  // namespace
