// Filling stub rows in: the asynchronous and synchronous paths, eviction and
// the visible viewport.
#include "catalog/model/HydrationQueue.h"
#include "catalog/model/ViewportWarmup.h"
#include "platform/SystemFontDirectories.h"
#include "render/SpecimenDatabase.h"
#include "render/SpecimenRenderCall.h"
#include "render/SpecimenWarmupWorker.h"
#include "tests/catalog/CatalogTestSupport.h"
#include "tests/render/TestSpecimenEngines.h"
#include "tests/support/WaitFor.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <atomic>
#include <random>
#include <QElapsedTimer>
#include <thread>

using Kernova::Test::testSpecimenEngines;

namespace {

using Access = FontCatalogModelTestAccess;
using Kernova::Test::CatalogTest;
using Kernova::Test::familyName;
using Kernova::Test::familyKeys;
using Kernova::Test::stubRows;
using Kernova::Test::styleEntry;

// A family is claimed for hydration once until its hydration ends, and the
// inputs taken with a claim are those last set.
TEST(HydrationQueue, AFamilyIsInFlightOnceUntilReleased)
{
    struct Case {
        const char* name;
        std::vector<QString> inFlight;  // claimed before, still running
        std::vector<QString> offered;
        std::vector<size_t> claimed;
    };
    const QString a = QStringLiteral("alpha");
    const QString b = QStringLiteral("bravo");
    const QString c = QStringLiteral("charlie");
    const Case cases[] = {
        {"nothing in flight", {}, {a, b}, {0, 1}},
        {"one in flight", {a}, {a, b, c}, {1, 2}},
        {"offered twice", {}, {b, b, a}, {0, 2}},
        {"all in flight", {a, b}, {b, a}, {}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        HydrationQueue queue;
        HydrationQueue::Inputs inputs;
        inputs.previewText = QStringLiteral("Hamburgefonstiv");
        inputs.classificationFilter = 3;
        queue.setInputs(inputs);
        queue.claim(tc.inFlight);
        const HydrationQueue::Claim claim = queue.claim(tc.offered);
        EXPECT_EQ(claim.claimed, tc.claimed);
        EXPECT_EQ(claim.inputs.previewText, inputs.previewText);
        EXPECT_EQ(claim.inputs.classificationFilter, 3);
        queue.release(tc.offered);
        EXPECT_EQ(queue.claim(tc.offered).claimed.size(), QSet<QString>(tc.offered.begin(), tc.offered.end()).size())
            << "released, every family may be claimed again";
    }
    HydrationQueue queue;
    queue.claim({a, b});
    queue.forgetPending();
    EXPECT_TRUE(queue.pending().isEmpty());
    EXPECT_EQ(queue.claim({a}).claimed.size(), 1u);
}

// The warm-up's specimen height stays the last one given, and no empty
// request reaches the worker.
TEST(ViewportWarmup, KeepsTheLastHeightAndHandsOnlyRequests)
{
    ViewportWarmup viewport;
    EXPECT_FALSE(viewport.hasVisibleRows()) << "nothing shown yet";
    viewport.show(4, 9, 72);
    viewport.show(5, 3, -1);
    EXPECT_EQ(viewport.specimenHeight(), 72);
    EXPECT_FALSE(viewport.hasVisibleRows()) << "a range that ends before it starts";
    viewport.show(5, 5, 0);
    EXPECT_TRUE(viewport.hasVisibleRows());
    EXPECT_EQ(viewport.specimenHeight(), 72);
    int handed = 0;
    viewport.setHandler([&](int first, int last, const QList<SpecimenWarmupRequest>& requests, int before, int after,
                            int start) {
        ++handed;
        EXPECT_EQ(std::make_tuple(first, last, requests.size(), before, after, start),
                  std::make_tuple(5, 5, qsizetype(1), 12, 12, 0));
    });
    viewport.request(5, 5, {}, 12, 0);
    EXPECT_EQ(handed, 0);
    viewport.request(5, 5, {SpecimenWarmupRequest()}, 12, 0);
    EXPECT_EQ(handed, 1);
}

TEST_F(CatalogTest, ViewportSchedulesTheVisibleRowsWithMargins)
{
    struct Case {
        const char* name;
        int first;
        int last;
        bool worker;
        QSet<QString> scheduled;
        size_t parts;  // the rows shown, then the margins, at most 20 families a part
    };
    const std::vector<Case> cases = {
        {"top of the list", 0, 10, true, familyKeys(0, 30), 2},
        {"reversed bounds use the larger", 500, 490, true, familyKeys(480, 520), 3},
        {"a screenful of 45 rows", 100, 144, true, familyKeys(80, 164), 5},
        {"before the list", -1, 10, true, {}, 0},
        {"after the list", 1000, 1005, true, {}, 0},
        {"no warm-up worker", 0, 10, false, {}, 0},
    };
    for (const auto& c : cases) {
        tasks.clear();
        auto model = makeModel();
        Kernova::SpecimenWarmupWorker worker{&SpecimenDatabase::instance(), Kernova::specimenRenderer(testSpecimenEngines())};
        if (c.worker)
            model->setWarmupWorker(&worker);
        Access::setRows(*model, stubRows(1000));
        model->updateVisibleViewport(c.first, c.last);
        EXPECT_EQ(Access::pending(*model), c.scheduled) << c.name;
        EXPECT_EQ(tasks.size(), c.parts) << c.name;
        // The same window again finds every row pending.
        model->updateVisibleViewport(c.first, c.last);
        EXPECT_EQ(tasks.size(), c.parts) << c.name;
    }
}

// A jump's window is read in three parts, the rows on screen first. On a
// busy machine the tasks start at very different times: the first one to
// run goes on with the parts no task has taken, reading them in one go, and
// those that start later find nothing left to read.
TEST_F(CatalogTest, AJumpFillsTheRowsShownFirstAndTheFirstTaskTakesThePartsNotBegun)
{
    addFamilies(400);
    auto model = makeModel();
    load(*model);
    Kernova::SpecimenWarmupWorker worker{&SpecimenDatabase::instance(), Kernova::specimenRenderer(testSpecimenEngines())};
    model->setWarmupWorker(&worker);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    model->updateVisibleViewport(300, 319);
    ASSERT_EQ(tasks.size(), 3u);
    tasks.runFirst();
    EXPECT_EQ(tasks.size(), 2u) << "the later tasks are still waiting to start";
    QList<FontItem> rows = Access::rows(*model);
    for (int row = 280; row < 340; ++row)
        EXPECT_TRUE(rows.at(row).hydrated) << row;
    ASSERT_EQ(changed.size(), 2) << "the rows on screen, then the parts left in one read";
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 300) << "the rows on screen come first";
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), 319);
    EXPECT_EQ(changed.at(1).at(0).toModelIndex().row(), 280);
    EXPECT_EQ(changed.at(1).at(1).toModelIndex().row(), 339);
    EXPECT_TRUE(Access::pending(*model).isEmpty());
    tasks.runAll();
    EXPECT_EQ(changed.size(), 2) << "the tasks that started late found no part left";
    EXPECT_EQ(read(*model, 280, FontCatalogModel::FamilyRole).toString(), QString::fromStdString(familyName(280)));
    EXPECT_EQ(read(*model, 339, FontCatalogModel::StyleCountRole).toInt(), 2);
}

TEST_F(CatalogTest, ViewportHandsHydratedRowsToTheWarmUpWorker)
{
    addFamilies(300);
    auto model = makeModel();
    load(*model);
    Kernova::SpecimenWarmupWorker worker{&SpecimenDatabase::instance(), Kernova::specimenRenderer(testSpecimenEngines())};
    model->setWarmupWorker(&worker);
    QList<SpecimenWarmupRequest> seen;
    int start = -1;
    model->setWarmupViewportHandler(
        [&](int, int, const QList<SpecimenWarmupRequest>& requests, int before, int after, int startRow) {
            seen = requests;
            start = startRow;
            EXPECT_EQ(before, 20);
            EXPECT_EQ(after, 20);
        });
    model->updateVisibleViewport(110, 125);
    EXPECT_EQ(start, 90);
    // Rows 90..119 are hydrated; 120..145 are stubs, requested after their
    // hydration.
    ASSERT_EQ(seen.size(), 30);
    // What the cards ask: round(36 × 1.4) until the grid says otherwise,
    // and each row's own preview text.
    EXPECT_EQ(seen.front().targetHeight, 50);
    EXPECT_EQ(seen.front().previewText, QStringLiteral("Sphinx of black quartz, judge my vow."));
    tasks.runAll();
    model->updateVisibleViewport(110, 125, 67);
    EXPECT_EQ(seen.size(), 56);
    EXPECT_EQ(seen.front().targetHeight, 67);

    model->setCustomPreviewText(QStringLiteral("Hamburgefonstiv"));
    tasks.runAll();
    seen.clear();
    model->updateVisibleViewport(110, 125);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.front().targetHeight, 67);
    EXPECT_EQ(seen.front().previewText, QStringLiteral("Hamburgefonstiv"));
    EXPECT_EQ(seen.front().previewText, model->data(model->index(start), FontCatalogModel::PreviewTextRole).toString());
}

TEST_F(CatalogTest, HydrationFindsRowsByFamilyAfterAReorder)
{
    addFamilies(40);
    auto model = makeModel();
    Access::setRows(*model, stubRows(40));
    read(*model, 0, FontCatalogModel::FormatRole);  // schedules rows 0..39 in two parts
    ASSERT_EQ(tasks.size(), 2u);
    Access::reverseRows(*model);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    tasks.runAll();
    const QList<FontItem> rows = Access::rows(*model);
    for (const FontItem& r : rows) {
        ASSERT_TRUE(r.hydrated) << r.family.toStdString();
        ASSERT_EQ(r.styles.size(), 2) << r.family.toStdString();
        EXPECT_TRUE(r.styles.front().filePath.contains(r.family)) << "each row got its own family's files";
    }
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(Access::pending(*model), QSet<QString>());
}

TEST_F(CatalogTest, StaleHydrationChangesNothingAndReleasesItsRows)
{
    addFamilies(10);
    auto model = makeModel();
    Access::setRows(*model, stubRows(10));
    read(*model, 0, FontCatalogModel::FormatRole);
    Access::advanceGenerationWithoutLoad(*model);
    tasks.runAll();
    for (const FontItem& r : Access::rows(*model))
        EXPECT_FALSE(r.hydrated);
    EXPECT_TRUE(Access::pending(*model).isEmpty());
    read(*model, 0, FontCatalogModel::FormatRole);
    EXPECT_EQ(tasks.size(), 1u) << "the rows can be scheduled again";
}

TEST_F(CatalogTest, FamilyMissingFromTheDatabaseKeepsItsStubValues)
{
    addFamilies(1);
    auto model = makeModel();
    Access::setRows(*model, stubRows(3));  // families 1 and 2 are not stored
    read(*model, 0, FontCatalogModel::FormatRole);
    tasks.runAll();
    const QList<FontItem> rows = Access::rows(*model);
    EXPECT_EQ(rows[0].styles.size(), 2);
    EXPECT_TRUE(rows[1].hydrated);
    EXPECT_TRUE(rows[1].styles.isEmpty());
    EXPECT_EQ(rows[1].format, QStringLiteral("OTF"));
    read(*model, 1, FontCatalogModel::FormatRole);
    EXPECT_EQ(tasks.size(), 0u) << "it is not asked for again";
}

// Rows 0..hydrated-1 complete with one style, the rest stubs.
QList<FontItem> partlyHydrated(int count, int hydrated)
{
    QList<FontItem> rows = stubRows(count);
    for (int i = 0; i < hydrated; ++i) {
        FontStyleItem style;
        style.styleName = QStringLiteral("Regular");
        style.filePath = QStringLiteral("/fonts/%1.ttf").arg(rows[i].family);
        rows[i].styles = {style};
        rows[i].filePath = style.filePath;
        rows[i].format = QStringLiteral("TTF");
        rows[i].hydrated = true;
    }
    return rows;
}

// More than 400 hydrated rows: rows farther than 200 from the row being
// hydrated turn back into stubs, on both paths.
TEST_F(CatalogTest, HydratedRowsBeyondTheCapAreEvicted)
{
    addFamilies(1000, 1);
    for (bool synchronous : {true, false}) {
        tasks.clear();
        auto model = makeModel();
        Access::setRows(*model, partlyHydrated(1000, 600));
        if (synchronous) {
            // The rows' files do not exist here, so the details name no file;
            // the row itself is filled in before its details are read.
            model->getFontDetails(700);
            EXPECT_FALSE(read(*model, 700, FontCatalogModel::StylesRole).toList().isEmpty())
                << "a stub is hydrated before its files are read";
        } else {
            read(*model, 715, FontCatalogModel::FormatRole);  // schedules 700..760
            tasks.runAll();
        }
        const QList<FontItem> rows = Access::rows(*model);
        EXPECT_FALSE(rows[0].hydrated) << synchronous;
        EXPECT_TRUE(rows[0].styles.isEmpty()) << synchronous;
        EXPECT_EQ(rows[0].format, QStringLiteral("TTF")) << "other fields keep their values";
        EXPECT_FALSE(rows[499].hydrated) << synchronous;
        EXPECT_TRUE(rows[500].hydrated) << synchronous;
        EXPECT_EQ(rows[500].styles.size(), 1) << synchronous;
        EXPECT_TRUE(rows[700].hydrated) << synchronous;
        EXPECT_EQ(Access::hydratedCount(*model), synchronous ? 101 : 161) << synchronous;
        EXPECT_FALSE(Access::allRows(*model)[0].hydrated) << "the held list is evicted too";
    }
}

TEST_F(CatalogTest, RowSnapshot)
{
    auto model = makeModel();
    Access::setRows(*model, stubRows(50));
    FontItem out;
    out.family = QStringLiteral("untouched");
    EXPECT_FALSE(model->getFontRowSnapshot(-1, out));
    EXPECT_FALSE(model->getFontRowSnapshot(50, out));
    EXPECT_EQ(out.family, QStringLiteral("untouched"));
    EXPECT_TRUE(model->getFontRowSnapshot(20, out));
    EXPECT_EQ(out.family, QString::fromStdString(familyName(20)));
    EXPECT_FALSE(out.hydrated);
    EXPECT_EQ(Access::pending(*model), familyKeys(10, 49));
}

// Readers on other threads (the image provider, the matcher) see a row
// either as its stub or complete, while the GUI thread fills rows in.
TEST_F(CatalogTest, SnapshotsFromAnotherThreadSeeWholeRows)
{
    // Fewer rows than the hydration cap: a reader that keeps asking for
    // evicted rows would otherwise keep the task queue busy for ever.
    addFamilies(300, 2);
    auto model = makeModel();
    Access::setRows(*model, stubRows(300));
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<int> complete{0};
    std::thread reader([&] {
        std::mt19937 rng(3);
        FontItem row;
        while (!stop) {
            if (!model->getFontRowSnapshot(static_cast<int>(rng() % 300), row))
                continue;
            if (!row.hydrated)
                continue;
            ++complete;
            if (row.styles.size() != 2 || !row.styles.front().filePath.contains(row.family))
                ++torn;
            // Lets the writer take the lock between snapshots: a reader that
            // never pauses can hold it off for minutes.
            std::this_thread::yield();
        }
    });
    for (int first = 0; first < 300; first += 30) {
        read(*model, first + 15, FontCatalogModel::FormatRole);
        tasks.runAll();
    }
    // The reader has seen whole rows at least once before it stops.
    QElapsedTimer waited;
    waited.start();
    while (complete.load() == 0 && waited.elapsed() < 30000)
        std::this_thread::yield();
    stop = true;
    reader.join();
    tasks.runAll();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(complete.load(), 0);
}

TEST_F(CatalogTest, SynchronousHydrationSignalsFromTheEventLoop)
{
    addFamilies(5);
    auto model = makeModel();
    Access::setRows(*model, stubRows(5));
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    EXPECT_EQ(model->findFontByFamily(QStringLiteral("family 00003")), 3);
    EXPECT_EQ(Access::rows(*model)[3].styles.size(), 2);
    EXPECT_EQ(changed.count(), 0) << "not while the caller runs";
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model->findFontByFamily(QStringLiteral("  ")), -1);
    EXPECT_EQ(model->findFontByFamily(QStringLiteral("Nowhere")), -1);
}

}  // namespace

// Unclassified families pass the class condition of the database (their
// class comes from their name once their row is built): a built row that
// the class filter then refuses leaves the view, announced, on either path.
// A family whose name says Script stays.
TEST_F(CatalogTest, StubsTheClassFilterRefusesLeaveTheView)
{
    addFamilies(300);
    auto script = styleEntry("Zapf Script Hydrated", "Regular", "/fonts/ZapfScript.ttf");
    script.info.classification = 3;
    ASSERT_TRUE(db->putBatch({script}));
    for (const bool synchronous : {false, true}) {
        SCOPED_TRACE(synchronous ? "filled at once" : "filled by a task");
        auto model = makeModel();
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        model->setFilterClassification(3);
        tasks.clear();
        model->loadFromDatabase();
        tasks.runFirst();
        // The first families read in full that the filter refuses are never
        // shown; the others are stubs until filled.
        ASSERT_EQ(model->rowCount(), 181);
        QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
        if (synchronous) {
            tasks.clear();
            model->ensureRangeHydrated(0, model->rowCount() - 1);
            ASSERT_TRUE(Kernova::Test::waitFor([&] { return model->rowCount() == 1; }, 10000));
        } else {
            model->scheduleRangeHydration(Access::rowStore(*model).owned()->rows, 0, model->rowCount() - 1);
            tasks.runAll();
            ASSERT_EQ(model->rowCount(), 1);
        }
        EXPECT_EQ(removed.size(), 180);
        EXPECT_EQ(read(*model, 0, FontCatalogModel::FamilyRole).toString(), QStringLiteral("Zapf Script Hydrated"));
    }
}

// A view's rows are built from the records its condition admits, on the
// load's first rows and on rows filled later: two of a family's four files
// in the system's folders give a System Fonts row of two styles.
TEST_F(CatalogTest, RowsHoldOnlyTheFilesTheViewsConditionAdmits)
{
    const auto& dirs = Kernova::Platform::systemFontDirectories();
    ASSERT_FALSE(dirs.empty()) << "the test command configures fontconfig's system folders";
    const std::string system = dirs.front() + "/kernova-test/";
    std::vector<Kernova::CachedFontEntry> entries;
    // "Zz Split" sorts after the 200 families, so it starts as a stub.
    for (const char* family : {"Aa Split", "Zz Split"}) {
        const std::string name = family;
        entries.push_back(styleEntry(name, "Regular", system + name + "-Regular.ttf"));
        entries.push_back(styleEntry(name, "Bold", system + name + "-Bold.ttf"));
        entries.push_back(styleEntry(name, "Light", "/home/user/fonts/" + name + "-Light.ttf"));
        entries.push_back(styleEntry(name, "Black", "/home/user/fonts/" + name + "-Black.ttf"));
    }
    for (int i = 0; i < 200; ++i)
        entries.push_back(styleEntry(familyName(i), "Regular", system + familyName(i) + ".ttf"));
    ASSERT_TRUE(db->putBatch(entries));

    auto model = makeModel();
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    model->setFilterMode(9);
    load(*model);
    ASSERT_EQ(model->rowCount(), 202);
    EXPECT_EQ(read(*model, 0, FontCatalogModel::FamilyRole).toString(), QStringLiteral("Aa Split"));
    EXPECT_EQ(read(*model, 0, FontCatalogModel::StyleCountRole).toInt(), 2) << "read in full by the load";
    const int last = model->rowCount() - 1;
    EXPECT_EQ(read(*model, last, FontCatalogModel::FamilyRole).toString(), QStringLiteral("Zz Split"));
    model->ensureRangeHydrated(last, last);
    EXPECT_EQ(read(*model, last, FontCatalogModel::StyleCountRole).toInt(), 2) << "filled later";
    EXPECT_EQ(model->getFontDetails(last).value("styles").toList().size(), 2);
}
