// The catalogue's row store on its own: snapshots that never change under a
// later write, hydrated rows written through to the held lists without
// copying them, eviction that keeps the path index true, and readers on
// other threads that always see one whole generation of rows.
#include "catalog/model/CatalogRowStore.h"
#include "catalog/model/RowKeys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

// Tests the store that holds the catalogue's rows: a writer changes them through replaceAll or a
// write() handle, and readers take snapshots or single rows. The shown, held and library lists can
// share one storage, so a row is hydrated in three steps, detachHeldLists, storeHydratedRow and
// reattachHeldLists, after which the other lists follow the shown one. stubs and hydratedRow build
// the same family before and after that step: a stub has one path and no styles, a hydrated row
// one path for each style.
FontItem stub(int id, const QString& family)
{
    FontItem row;
    row.familyId = id;
    row.family = family;
    row.filePath = QStringLiteral("/fonts/%1.ttf").arg(family);
    row.hydrated = false;
    return row;
}

// The id is left unset, so a test can see whether the store keeps the one of the stub being
// replaced; hydrated is already true by default.
FontItem hydratedRow(const QString& family, int styles)
{
    FontItem row;
    row.family = family;
    for (int s = 0; s < styles; ++s) {
        FontStyleItem style;
        style.styleName = QStringLiteral("Style %1").arg(s);
        style.filePath = QStringLiteral("/fonts/%1-%2.ttf").arg(family).arg(s);
        row.styles.append(style);
    }
    row.filePath = row.styles.isEmpty() ? QString() : row.styles.first().filePath;
    return row;
}

// Row i gets the id i + 1 and a number padded to four digits, so row 2 is "Family 0002" with id 3.
QList<FontItem> stubs(int count, const QString& prefix = QStringLiteral("Family"))
{
    QList<FontItem> rows;
    for (int i = 0; i < count; ++i)
        rows.append(stub(i + 1, QStringLiteral("%1 %2").arg(prefix).arg(i, 4, 10, QLatin1Char('0'))));
    return rows;
}

TEST(RowStore, SnapshotsKeepTheirRowsThroughLaterWrites)
{
    struct Case {
        const char* name;
        std::function<void(CatalogRowStore&)> write;
    };
    const Case cases[] = {
        {"a shown row written in place",
         [](CatalogRowStore& store) {
             auto lists = store.write();
             // The three snapshots still share the old rows at this point, so the write that
             // follows has to leave their storage alone.
             const HeldRows::SharedLists shared = lists->detachHeldLists();
             lists->storeHydratedRow(1, hydratedRow(lists->rows.at(1).family, 2), true);
             lists->reattachHeldLists(shared);
         }},
        {"every list replaced", [](CatalogRowStore& store) { store.replaceAll(stubs(2, "Other"), stubs(1, "Other")); }},
        {"the held list written in place",
         [](CatalogRowStore& store) { store.write()->allRows[0].family = QStringLiteral("Renamed"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogRowStore store;
        store.replaceAll(stubs(4), stubs(4));
        // QList copies share their data until one side writes, so a store that wrote to the shared
        // rows without detaching would show through these copies.
        const QList<FontItem> shown = store.shownSnapshot();
        const QList<FontItem> held = store.allRowsSnapshot();
        const QList<FontItem> library = store.libraryRowsSnapshot();
        c.write(store);
        // Each write leaves its own trace to look for: the size for the replaced lists, the name
        // of row 0 for the renaming, and the state of row 1 for the hydrated row.
        for (const QList<FontItem>* snapshot : {&shown, &held, &library}) {
            ASSERT_EQ(snapshot->size(), 4);
            EXPECT_EQ(snapshot->at(0).family, QStringLiteral("Family 0000"));
            EXPECT_FALSE(snapshot->at(1).hydrated);
            EXPECT_TRUE(snapshot->at(1).styles.isEmpty());
        }
    }
}

TEST(RowStore, AHydratedRowReachesEveryHeldListThatSharesTheShownRows)
{
    CatalogRowStore store;
    // Passing one list for both arguments is what lets the shown and held rows share their
    // storage.
    const QList<FontItem> rows = stubs(3);
    store.replaceAll(rows, rows);
    {
        auto lists = store.write();
        // The shown rows are the held list itself, shared, not a copy.
        ASSERT_TRUE(lists->rows.isWholeOf(lists->allRows));
        // The result remembers which lists shared the shown rows, and reattachHeldLists needs it
        // to hand them the changed ones.
        const HeldRows::SharedLists shared = lists->detachHeldLists();
        EXPECT_TRUE(shared.allRows);
        lists->storeHydratedRow(2, hydratedRow(rows.at(2).family, 3), true);
        lists->reattachHeldLists(shared);
        EXPECT_TRUE(lists->rows.isWholeOf(lists->allRows)) << "the lists share their storage again";
        EXPECT_TRUE(lists->cachedLibraryRows.isSharedWith(lists->allRows));
        // The stub had only "/fonts/Family 0002.ttf". Storing the hydrated row has to add its
        // style files to the index, each pointing at row 2.
        EXPECT_EQ(lists->pathIndex.value(pathIndexKey(QStringLiteral("/fonts/Family 0002-1.ttf")), -1), 2);
    }
    FontItem row;
    ASSERT_TRUE(store.shownRow(2, row));
    EXPECT_TRUE(row.hydrated);
    EXPECT_EQ(row.familyId, 3) << "the shown row keeps its id";
    EXPECT_EQ(store.allRowsSnapshot().at(2).styles.size(), 3);
    EXPECT_EQ(store.libraryRowsSnapshot().at(2).styles.size(), 3);
    EXPECT_EQ(store.hydratedCount(), 1);
    // Three rows end at index 2, so 3 is the first one past the end.
    EXPECT_FALSE(store.shownRow(3, row));
    EXPECT_FALSE(store.shownRow(-1, row));
}

TEST(RowStore, EvictionTurnsFarRowsBackIntoStubsAndForgetsTheirPaths)
{
    CatalogRowStore store;
    const QList<FontItem> rows = stubs(40);
    store.replaceAll(rows, rows);
    constexpr int kCap = 10;
    constexpr int kKeep = 5;
    {
        auto lists = store.write();
        const HeldRows::SharedLists shared = lists->detachHeldLists();
        // Every second row is hydrated, 20 in all and twice the cap, so eviction has work to do.
        for (int i = 0; i < 40; i += 2) {
            lists->storeHydratedRow(i, hydratedRow(rows.at(i).family, 1), true);
            lists->hydratedRows.of(lists->rows).insert(i);
        }
        // Evicting while the held lists are detached lets the one reattach below carry both the
        // new rows and the new stubs to them.
        lists->evictFarRows(20, kCap, kKeep);
        lists->reattachHeldLists(shared);
    }
    const QList<FontItem> shown = store.shownSnapshot();
    const QList<FontItem> held = store.allRowsSnapshot();
    const auto lists = store.read();
    for (int i = 0; i < 40; i += 2) {
        // Of the even rows, 16, 18, 20, 22 and 24 lie within 5 of row 20 and stay hydrated; the
        // other 15 become stubs again.
        const bool kept = std::abs(i - 20) <= kKeep;
        SCOPED_TRACE(i);
        EXPECT_EQ(shown.at(i).hydrated, kept);
        EXPECT_EQ(held.at(i).hydrated, kept) << "the held list follows the shown rows";
        EXPECT_EQ(shown.at(i).styles.isEmpty(), !kept);
        // The "-0" ending belongs to a style's file, never to a stub's own path, so this key is in
        // the index only while the row is hydrated.
        const QString path = pathIndexKey(QStringLiteral("/fonts/%1-0.ttf").arg(rows.at(i).family));
        EXPECT_EQ(lists->pathIndex.contains(path), kept);
    }
}

TEST(RowStore, PathIndexesComeFromTheLibraryAndTheGoogleRows)
{
    CatalogRowStore store;
    QList<FontItem> library = {hydratedRow(QStringLiteral("Alpha"), 2), hydratedRow(QStringLiteral("Bravo"), 1)};
    QList<FontItem> folder = {hydratedRow(QStringLiteral("Zulu"), 1)};
    FontItem google = hydratedRow(QStringLiteral("Roboto"), 1);
    google.remoteUrl = QStringLiteral("https://fonts.example/roboto.ttf");
    store.setGoogleRows({google});
    {
        auto lists = store.write();
        // The lists are set one by one because the index has to prefer the library over the held
        // rows, which shows only when the two differ.
        lists->allRows = folder;
        lists->cachedLibraryRows = library;
        EXPECT_TRUE(lists->rebuildPathIndex()) << "the Google indexes are missing";
        // The value is the row and not the style: Alpha's second file still leads to row 0.
        EXPECT_EQ(lists->pathIndex.value(pathIndexKey(QStringLiteral("/fonts/Alpha-1.ttf")), -1), 0);
        EXPECT_EQ(lists->pathIndex.value(pathIndexKey(QStringLiteral("/fonts/Bravo-0.ttf")), -1), 1);
        EXPECT_FALSE(lists->pathIndex.contains(pathIndexKey(QStringLiteral("/fonts/Zulu-0.ttf"))))
            << "the cached library, not the folder's rows";
        // With no cached library the index falls back to the held rows, so Zulu is found now.
        lists->cachedLibraryRows.clear();
        lists->rebuildPathIndex();
        EXPECT_EQ(lists->pathIndex.value(pathIndexKey(QStringLiteral("/fonts/Zulu-0.ttf")), -1), 0);

        lists->rebuildGoogleIndexes();
        EXPECT_FALSE(lists->rebuildPathIndex());
        EXPECT_EQ(lists->googleFamilyIndex.value(QStringLiteral("roboto"), -1), 0);
        // Both the remote address and the local file lead to the family key, which
        // googleFamilyIndex then turns into a row.
        EXPECT_EQ(lists->googlePathIndex.value(pathIndexKey(google.remoteUrl)), QStringLiteral("roboto"));
        EXPECT_EQ(lists->googlePathIndex.value(pathIndexKey(QStringLiteral("/fonts/Roboto-0.ttf"))),
                  QStringLiteral("roboto"));
    }
    EXPECT_EQ(store.googleRowsSnapshot().size(), 1);
}

// Readers on other threads take snapshots while the owner replaces the rows
// generation after generation: each snapshot is one whole generation.
TEST(RowStore, ReadersOnOtherThreadsSeeOneWholeGeneration)
{
    CatalogRowStore store;
    store.replaceAll(stubs(50, QStringLiteral("G0")), stubs(50, QStringLiteral("G0")));
    std::atomic<bool> done{false};
    std::atomic<int> mixed{0};
    std::atomic<int> snapshots{0};
    const auto reader = [&] {
        while (!done.load()) {
            const QList<FontItem> shown = store.shownSnapshot();
            // The first word of a name is its generation: "G12 0003" gives "G12".
            const QString generation = shown.isEmpty() ? QString() : shown.first().family.section(QLatin1Char(' '), 0, 0);
            for (const FontItem& row : shown) {
                // The added blank keeps "G1" from accepting a row of "G12".
                if (!row.family.startsWith(generation + QLatin1Char(' ')))
                    ++mixed;
            }
            if (shown.size() != 50)
                ++mixed;
            ++snapshots;
        }
    };
    std::thread first(reader);
    std::thread second(reader);
    // Each round replaces all rows and then hydrates one of them under its own name, so a snapshot
    // taken between the two writes still counts as whole. The write handle is released at the end
    // of the loop body, before the next replaceAll.
    for (int g = 1; g <= 300; ++g) {
        const QList<FontItem> rows = stubs(50, QStringLiteral("G%1").arg(g));
        store.replaceAll(rows, rows);
        auto lists = store.write();
        const HeldRows::SharedLists shared = lists->detachHeldLists();
        lists->storeHydratedRow(g % 50, hydratedRow(rows.at(g % 50).family, 1), true);
        lists->reattachHeldLists(shared);
    }
    // Both readers have had their turn before they stop.
    while (snapshots.load() < 2) {
        std::this_thread::yield();
    }
    // Set only after the wait above; both threads use the store and the counters by reference and
    // must be joined before these go out of scope.
    done = true;
    first.join();
    second.join();
    EXPECT_EQ(mixed.load(), 0);
}

}  // namespace
