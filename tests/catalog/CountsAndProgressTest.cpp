// Sidebar counts, seeded counts, start-up progress and the ingestion state.
#include "tests/support/WaitFor.h"
#include "render/SpecimenDatabase.h"
#include "render/SpecimenRenderCall.h"
#include "render/SpecimenWarmupWorker.h"
#include "tests/catalog/CatalogTestSupport.h"
#include "catalog/activation/ActivationDecisions.h"
#include "catalog/model/CatalogCounts.h"
#include "catalog/model/CatalogNotices.h"
#include "catalog/model/CatalogProgress.h"
#include "catalog/model/CountsRefresh.h"
#include "catalog/model/FolderIndexedMessage.h"
#include "tests/render/TestSpecimenEngines.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using Kernova::Test::testSpecimenEngines;

namespace {

using Access = FontCatalogModelTestAccess;
using Kernova::Test::CatalogTest;

// The tasks queue holds each refresh until the test runs it, so requests can pile up while one is
// pending. The first request becomes a task. The later ones are merged into a single follow-up,
// which is queued once the first has run. addFamilies(4) gives 8 fonts, two to a family, which is
// why the total is 8 and the unique local count 4.
TEST_F(CatalogTest, CountRefreshesRunOneAtATimeAndNoneIsLost)
{
    addFamilies(4);
    auto model = makeModel();
    model->updateCategoryCounts(true);
    // The one request that refuses cached figures sits between two that accept them. A merge that
    // kept just the latest request's choice would lose it.
    model->updateCategoryCounts(false);
    model->updateCategoryCounts(true);
    EXPECT_EQ(tasks.size(), 1u) << "one refresh runs";
    // The spy is attached before the first task runs, so it sees that refresh publish its total
    // exactly once, although three requests were made.
    QSignalSpy total(model.get(), &FontCatalogModel::totalCountChanged);
    tasks.runFirst();
    EXPECT_EQ(total.count(), 1);
    EXPECT_EQ(model->totalCount(), 8);
    EXPECT_EQ(model->uniqueLocalCount(), 4);
    EXPECT_EQ(tasks.size(), 1u) << "the requests made meanwhile run once more after it";
    // Two fonts arrive after the first refresh has published and before the follow-up runs.
    // Reusing the earlier figures would still give 8; a recount gives 8 + 2 = 10.
    addFamilies(1, 2, 10);
    tasks.runFirst();
    EXPECT_EQ(model->totalCount(), 10) << "the queued refresh recounts, as one of its requests asked";
    // The follow-up answers both waiting requests, so no third run may be queued after it.
    EXPECT_EQ(tasks.size(), 0u);
}

// begin() returns true when the caller has to start a run, and false when one is already under way
// and the request has been noted instead. finish() ends a run and returns the merged choice of the
// noted requests, or nullopt if there were none.
TEST(CountsRefresh, RequestsWhileOneRunsMakeOneMoreRun)
{
    struct Case {
        const char* name;
        std::vector<bool> meanwhile;  // preferCached of each request while one runs
        // The merged choice is true if every waiting request accepts cached figures. A single
        // false wins wherever it stands: {true, false, true} gives false.
        std::optional<bool> next;     // the run that follows, and its choice
    };
    const Case cases[] = {
        {"none: nothing follows", {}, std::nullopt},
        {"cached allowed", {true, true}, true},
        {"one request wants a recount", {true, false, true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountsRefresh flight;
        ASSERT_TRUE(flight.begin(true));
        for (bool preferCached : c.meanwhile)
            EXPECT_FALSE(flight.begin(preferCached));
        EXPECT_EQ(flight.finish(), c.next);
        // In the cases with queued requests this ends the run that followed. In the first case
        // nothing was left to end, and the answer must still be nullopt.
        EXPECT_EQ(flight.finish(), std::nullopt) << "the queue is taken once";
        EXPECT_TRUE(flight.begin(true)) << "nothing runs any more";
    }
}

// A refresh's figures as the sidebar shows them, and which counts changed.
TEST(CatalogCounts, ARefreshPublishesItsFiguresAndNamesWhatChanged)
{
    using Count = CatalogCounts::Count;
    // The Google and local parts of the colour and variable counts differ, so leaving one out
    // shows up: colour is 4 + 2 = 6 and variable 7 + 1 = 8. The Adobe count is left unset; the
    // last case sets it to 1 and expects that to be reported as a change.
    CategoryCounts first;
    first.stats.totalFonts = 12;
    first.stats.uniqueLocal = 10;
    first.stats.systemFonts = 3;
    first.stats.colorFonts = 2;
    first.stats.variableFonts = 1;
    first.stats.openTypeFonts = 5;
    first.google = 40;
    first.googleColor = 4;
    first.googleVariable = 7;
    first.recent = 2;
    first.mostUsed = 1;
    struct Case {
        const char* name;
        // Edits a copy of the baseline, so a case names just the figures that differ.
        std::function<void(CategoryCounts&)> change;
        // Compared as a vector, so the order matters as well as the content: take() has to report
        // changes in the order used by the last case. The total has no entry here; moving it from
        // 12 to 13 yields an empty list.
        std::vector<Count> changed;
    };
    const Case cases[] = {
        {"the same figures again", [](CategoryCounts&) {}, {}},
        {"only the total moves", [](CategoryCounts& c) { c.stats.totalFonts = 13; }, {}},
        {"a Google colour family more", [](CategoryCounts& c) { ++c.googleColor; }, {Count::Color}},
        {"a local variable font more", [](CategoryCounts& c) { ++c.stats.variableFonts; }, {Count::Variable}},
        {"Google off and a use less",
         [](CategoryCounts& c) {
             // The googleColor and googleVariable figures stay at 4 and 7, so the colour and
             // variable sums do not move and just the Google and recent counts are reported.
             c.google = 0;
             c.recent = 1;
         },
         {Count::Google, Count::Recent}},
        {"every count", [](CategoryCounts& c) {
             c.stats.systemFonts = 4;
             c.stats.adobeFonts = 1;
             c.stats.colorFonts = 3;
             c.stats.openTypeFonts = 6;
             c.stats.variableFonts = 2;
             c.google = 41;
             c.recent = 3;
             c.mostUsed = 2;
         },
         {Count::System, Count::Google, Count::Adobe, Count::Color, Count::OpenType, Count::Variable, Count::Recent,
          Count::MostUsed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogCounts counts;
        // Sets the baseline. The list it returns is ignored, because the case is about the
        // difference between this call and the next.
        counts.take(first);
        CategoryCounts next = first;
        c.change(next);
        EXPECT_EQ(counts.take(next), c.changed);
        EXPECT_EQ(counts.total(), next.stats.totalFonts);
        EXPECT_EQ(counts.uniqueLocal(), 10);
        // The shown count is a sum, so a change on either side moves it. With one more Google
        // colour family it is 5 + 2 = 7.
        EXPECT_EQ(counts.color(), next.googleColor + next.stats.colorFonts) << "Google's colour families count too";
        EXPECT_EQ(counts.variable(), next.googleVariable + next.stats.variableFonts);
        EXPECT_EQ(counts.google(), next.google);
        EXPECT_EQ(counts.mostUsed(), next.mostUsed);
    }

    // Seeding fills the counts from stored statistics alone, without the Google, recent and
    // most-used figures that take() receives.
    CatalogCounts seeded;
    seeded.seed(Kernova::CatalogStats());
    EXPECT_EQ(seeded.total(), 0) << "no stored statistics: nothing shown";
    Kernova::CatalogStats stored = first.stats;
    // The stored total is 64 bits wide and the shown one is narrower: 4294967296 + 9 is cut down
    // to 9.
    stored.totalFonts = (int64_t(1) << 32) + 9;
    // Seeding the same object again replaces the empty figures of the first seed.
    seeded.seed(stored);
    EXPECT_EQ(seeded.total(), 9) << "the low 32 bits";
    EXPECT_EQ(seeded.system(), 3);
    EXPECT_EQ(seeded.openType(), 5);
    // The return value tells whether the frame changed, so a caller can skip work when the same
    // frame is chosen again.
    EXPECT_FALSE(seeded.setRecentTimeFrame(0)) << "the frame is already the first";
    EXPECT_TRUE(seeded.setRecentTimeFrame(2));
    EXPECT_EQ(seeded.recentTimeFrame(), 2);
}

// The preview warm-up reports only move the caching stage of an ingestion
// still shown; every other stage keeps its figures and words.
TEST(CatalogProgress, WarmUpReportsCountOnlyInTheCachingStage)
{
    struct Case {
        const char* name;
        // Brings a new CatalogProgress into the state in which the reports then arrive.
        std::function<void(CatalogProgress&)> before;
        // Expected answer of both cachingProgress() and cachingFinished(): whether the report was
        // taken up.
        bool counted;
        QString words;  // after a report of 3 of 4
    };
    const Case cases[] = {
        {"nothing ingested", [](CatalogProgress&) {}, false, QString()},
        {"still indexing", [](CatalogProgress& p) { p.beginScan(QStringLiteral("Fonts")); }, false,
         QStringLiteral("Scanning fonts in Fonts...")},
        {"caching", [](CatalogProgress& p) {
             p.beginScan(QStringLiteral("Fonts"));
             p.beginCaching(4);
         },
         true, QStringLiteral("Caching previews: 3 / 4 (75%)")},
        {"caching, after a load ended its display", [](CatalogProgress& p) {
             p.beginScan(QStringLiteral("Fonts"));
             p.beginCaching(4);
             // Ending the display keeps the words that beginCaching() set, but later reports are
             // refused. The caching stage alone is therefore not enough; the ingestion must also
             // still be shown.
             p.stopIngesting();
         },
         false, QStringLiteral("Found 4 fonts. Warming preview cache...")},
        {"the folder could not be read", [](CatalogProgress& p) {
             p.beginScan(QStringLiteral("Fonts"));
             // Abandoning keeps the scan's words too, so the expected text is the one beginScan()
             // wrote.
             p.abandonIngestion();
         },
         false, QStringLiteral("Scanning fonts in Fonts...")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogProgress progress;
        c.before(progress);
        // Taken before the reports, because neither a progress report nor the finishing one may
        // move the stage. An accepted finish changes the words and the current figure and leaves
        // the stage to clearIngestion().
        const int stage = progress.ingestionStage();
        EXPECT_EQ(progress.cachingProgress(3, 4), c.counted);
        EXPECT_EQ(progress.ingestionStatusText(), c.words);
        // A refused report leaves the current figure at 0, the value that the scan and caching
        // steps of these cases start from.
        EXPECT_EQ(progress.ingestionCurrent(), c.counted ? 3 : 0);
        EXPECT_EQ(progress.cachingFinished(4), c.counted);
        EXPECT_EQ(progress.ingestionStage(), stage);
        if (c.counted) {
            EXPECT_EQ(progress.ingestionStatusText(), Kernova::syncedFontsText(4));
            EXPECT_EQ(progress.ingestionCurrent(), 4);
            // Clearing is a separate step after finishing, which lets the success message stay on
            // show until someone calls it.
            progress.clearIngestion();
            EXPECT_FALSE(progress.ingesting());
            EXPECT_EQ(progress.ingestionStage(), 0);
            EXPECT_TRUE(progress.ingestionStatusText().isEmpty());
        }
    }

    // The cases above that are still scanning have a current figure of 0. Here indexing has
    // already reached 2 of 9, so a wrongly accepted report of 3 would show as an overwritten
    // figure.
    CatalogProgress indexing;
    indexing.beginScan(QStringLiteral("Fonts"));
    indexing.indexed(2, 9, QStringLiteral("a.ttf"));
    EXPECT_EQ(indexing.ingestionStatusText(), QStringLiteral("Indexing fonts: 2 / 9 (a.ttf)"));
    EXPECT_EQ(indexing.ingestionStage(), 1);
    EXPECT_FALSE(indexing.cachingProgress(3, 9)) << "the scan's own figures stay";
    EXPECT_EQ(indexing.ingestionCurrent(), 2);
}

TEST_F(CatalogTest, GoogleCountIsUnknownUntilItsCatalogueLoads)
{
    // No invented figure: the count is unknown (-1, shown as no number) and
    // Google adds nothing to the colour and variable counts.
    addFamilies(2);
    auto model = makeModel();
    // The spies are attached after construction, so signals sent while the model was being built
    // are not counted.
    QSignalSpy google(model.get(), &FontCatalogModel::googleCountChanged);
    QSignalSpy system(model.get(), &FontCatalogModel::systemCountChanged);
    QSignalSpy active(model.get(), &FontCatalogModel::activeCountChanged);
    model->updateCategoryCounts(false);
    tasks.runAll();
    EXPECT_EQ(model->googleCount(), -1);
    EXPECT_EQ(model->colorCount(), 0);
    EXPECT_EQ(model->variableCount(), 0);
    EXPECT_EQ(google.count(), 0) << "unknown from the start: nothing changed";
    EXPECT_EQ(system.count(), 0) << "unchanged counts stay silent";
    // A second refresh, this time accepting cached figures, must stay as silent about Google as
    // the first. The active count is announced by both, hence the 2 expected below.
    model->updateCategoryCounts(true);
    tasks.runAll();
    EXPECT_EQ(google.count(), 0);
    EXPECT_EQ(active.count(), 2) << "computed counts are announced by every refresh";
}

// The first block builds a model with no stored statistics and checks the defaults; it ends before
// any families are added. The later models are built after statistics exist, and their totals are
// read without running a refresh, so the figures must come from construction.
TEST_F(CatalogTest, ConstructorSeedsCountsFromStoredStatistics)
{
    {
        auto model = makeModel();
        EXPECT_EQ(model->systemCount() + model->colorCount(), 0);
        EXPECT_EQ(model->googleCount(), -1) << "unknown until Google's catalogue loads";
        Access::setRows(*model, Kernova::Test::stubRows(7));
        EXPECT_EQ(model->totalCount(), 7) << "without statistics the held rows are counted";
        EXPECT_EQ(model->filterMode(), 0);
        EXPECT_EQ(model->gridColumns(), 1);
        EXPECT_TRUE(model->groupByFamily());
        EXPECT_EQ(model->categoryFilter(), QStringLiteral("All"));
        EXPECT_TRUE(model->batchIsActivating());
        EXPECT_EQ(model->filterWeight(), -1);
        EXPECT_EQ(model->startupProgress(), 10);
    }
    addFamilies(3);
    // Called for its side effect; the result is dropped. Without it the models below would have no
    // statistics to seed from, and the total of 6 (three families of two fonts) would not be
    // there.
    db->getCatalogCategoryCounts();  // stores the statistics
    for (bool google : {true, false}) {
        // Written before the model is built, since the count is checked straight afterwards.
        // Google switched off is a known 0, whereas switched on but not loaded is an unknown -1.
        QSettings(QStringLiteral("Kernova"), QStringLiteral("Kernova"))
            .setValue(QStringLiteral("General/EnableGoogleFonts"), google);
        auto model = makeModel();
        EXPECT_EQ(model->totalCount(), 6);
        EXPECT_EQ(model->googleCount(), google ? -1 : 0) << "unknown until the catalogue loads";
        EXPECT_EQ(model->colorCount(), 0);
    }
    // QSettings outlives the test, so the whole General group is removed to keep the last value
    // written, false, from reaching other tests.
    QSettings(QStringLiteral("Kernova"), QStringLiteral("Kernova")).remove(QStringLiteral("General"));
}

TEST_F(CatalogTest, StartupProgressSignalsOnlyChanges)
{
    auto model = makeModel();
    QSignalSpy progress(model.get(), &FontCatalogModel::startupProgressChanged);
    QSignalSpy text(model.get(), &FontCatalogModel::startupStatusTextChanged);
    QSignalSpy complete(model.get(), &FontCatalogModel::isStartupCompleteChanged);
    // These are the values a new model already holds, so neither signal may fire. Progress and
    // text are compared separately: the next call changes just the text and sends just the text
    // signal.
    model->setStartupProgress(10, QStringLiteral("Initializing typography engine..."));
    EXPECT_EQ(progress.count() + text.count(), 0);
    model->setStartupProgress(10, QStringLiteral("Starting Kernova..."));
    EXPECT_EQ(progress.count(), 0);
    EXPECT_EQ(text.count(), 1);
    // A lower value is accepted; the progress is not held at its highest point.
    model->setStartupProgress(5, QStringLiteral("Starting Kernova..."));
    EXPECT_EQ(model->startupProgress(), 5);
    model->markStartupComplete();
    // Completion is announced once, however often it is marked.
    model->markStartupComplete();
    EXPECT_EQ(complete.count(), 1);

    // A load before start-up completes reports its stages; afterwards not.
    auto fresh = makeModel();
    // Uses a second model because the first is already marked complete, and load reports are
    // expected just before that point.
    load(*fresh);
    EXPECT_EQ(fresh->startupProgress(), 95);
    EXPECT_EQ(fresh->startupStatusText(), QStringLiteral("Stage 3/3: Primary catalog ready."));
}

TEST_F(CatalogTest, WarmUpReportsDriveTheCachingStage)
{
    auto model = makeModel();
    // The worker is not started here. The test emits its signals by hand, and as everything lives
    // in one thread the connected handlers run inside the emit, so the checks can follow at once.
    Kernova::SpecimenWarmupWorker worker{&SpecimenDatabase::instance(), Kernova::specimenRenderer(testSpecimenEngines())};
    model->setWarmupWorker(&worker);
    emit worker.warmupProgress(50, 200);
    EXPECT_FALSE(model->isIngesting()) << "reports outside the caching stage change nothing";
    EXPECT_EQ(model->ingestionCurrent(), 0);

    struct Case {
        int current;
        // A total of 0 is a valid report and must give 0% instead of dividing by zero; 50 of 200
        // gives 25%.
        int total;
        const char* text;
    };
    // The folder facet enters the caching stage; reached here through the
    // warm-up handlers while the state says so.
    for (const Case c : {Case{50, 200, "Caching previews: 50 / 200 (25%)"}, Case{3, 0, "Caching previews: 3 / 0 (0%)"}}) {
        auto caching = makeModel();
        Access::enterCachingStage(*caching);
        caching->onWarmupProgress(c.current, c.total);
        EXPECT_EQ(caching->ingestionStatusText(), QString::fromLatin1(c.text));
        EXPECT_EQ(caching->ingestionTotal(), c.total);
    }
    auto finishing = makeModel();
    // The worker is now connected to both models. The first one is outside the caching stage, so
    // the finish emitted below concerns just this one.
    finishing->setWarmupWorker(&worker);
    Access::enterCachingStage(*finishing);
    // Leaves the current figure at 10 of 120, so the 120 checked later can come from the finishing
    // report alone.
    finishing->onWarmupProgress(10, 120);
    emit worker.warmupFinished(120);
    EXPECT_EQ(finishing->ingestionStatusText(), QStringLiteral("Synced 120 fonts successfully!"));
    EXPECT_EQ(finishing->ingestionCurrent(), 120);
    EXPECT_TRUE(finishing->isIngesting());
    // The success message stays up for a while and the model then clears itself, so the test has
    // to wait. Clearing resets the stage but keeps the total at 120.
    EXPECT_TRUE(Kernova::Test::waitFor([&] { return !finishing->isIngesting(); }, 6000));
    EXPECT_EQ(finishing->ingestionStage(), 0);
    EXPECT_EQ(finishing->ingestionTotal(), 120);
}

}  // namespace

// Three forms, chosen by the font count and the note. An empty note gives the plain success text,
// even for 0 fonts. A note with 0 fonts turns the message into "No fonts indexed" followed by the
// reason. A note with some fonts is added in brackets.
TEST(FolderIndexedMessage, SaysWhatWasSkippedAndWhy)
{
    struct Case {
        int fonts;
        // Inserted word for word; the message builder does not reword the note or adjust its
        // nouns.
        const char* note;
        const char* message;
    };
    const Case cases[] = {
        {3, "", "Successfully indexed 3 fonts from 'webfonts'"},
        {0, "3 files skipped: 3 web font that could not be unpacked",
         "No fonts indexed from 'webfonts': 3 files skipped: 3 web font that could not be unpacked"},
        {2, "1 file skipped: 1 damaged or not a font",
         "Successfully indexed 2 fonts from 'webfonts' (1 file skipped: 1 damaged or not a font)"},
        {0, "", "Successfully indexed 0 fonts from 'webfonts'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Kernova::folderIndexedMessage(c.fonts, QStringLiteral("webfonts"), QString::fromUtf8(c.note)),
                  QString::fromUtf8(c.message));
}

// The notes are kept outside any object, keyed by folder path. Asking for "/b" must neither return
// nor use up the note left for "/a", and taking the note removes it, so this test leaves nothing
// behind for others.
TEST(FolderIndexedMessage, SkippedNotesAreTakenOncePerFolder)
{
    Kernova::leaveSkippedNote(QStringLiteral("/a"), QStringLiteral("1 file skipped: 1 damaged or not a font"));
    EXPECT_EQ(Kernova::takeSkippedNote(QStringLiteral("/b")), QString());
    EXPECT_EQ(Kernova::takeSkippedNote(QStringLiteral("/a")), QStringLiteral("1 file skipped: 1 damaged or not a font"));
    EXPECT_EQ(Kernova::takeSkippedNote(QStringLiteral("/a")), QString()) << "taken once";
}

// Every notice of the catalogue that counts reads "1 font" and "0 fonts",
// never "1 fonts" or "font(s)", and its other words agree with the count.
TEST(CatalogNotices, EveryCountTakesItsNoun)
{
    using namespace Kernova;
    struct Case {
        const char* name;
        // Receives 0, 1 and 2, which are not always the count in the notice: several cases pass n
        // + 1 or hold another argument fixed. The zero, one and two texts below belong to the
        // argument, so "added to a folder" reads 1, 2 and 3 fonts.
        std::function<QString(int)> text;
        const char* zero;
        const char* one;
        const char* two;
    };
    // Some of the lambdas below capture this by reference, so it has to be declared before the
    // cases and outlive them.
    const QString folder = QStringLiteral("Inbox");
    // Besides the nouns, the cases mark where the wording switches. A single added or removed font
    // is named instead of counted. The collection sentence for 'Set.ttc' appears from 2 fonts
    // upwards, so n = 0, which passes 1, leaves it out. The progress case passes n / 2 in whole
    // numbers: 0 of 0 and 0 of 1 both read 0%, and 1 of 2 reads 50%.
    const Case cases[] = {
        {"synced", syncedFontsText, "Synced 0 fonts successfully!", "Synced 1 font successfully!",
         "Synced 2 fonts successfully!"},
        {"indexed", [](int n) { return folderIndexedMessage(n, QStringLiteral("Inbox"), QString()); },
         "Successfully indexed 0 fonts from 'Inbox'", "Successfully indexed 1 font from 'Inbox'",
         "Successfully indexed 2 fonts from 'Inbox'"},
        {"removed from a folder", [](int n) { return folderChangeText(0, n, QStringLiteral("Lato")); },
         "Removed 0 fonts from Folders TROVE", "Removed font: Lato", "Removed 2 fonts from Folders TROVE"},
        {"added and removed", [](int n) { return folderChangeText(n, 1, QStringLiteral("Lato")); },
         "Removed font: Lato", "Synced: 1 font added, 1 removed", "Synced: 2 fonts added, 1 removed"},
        {"added to a folder", [](int n) { return folderChangeText(n + 1, 0, QStringLiteral("Lato")); },
         "Added font: Lato", "Synced 2 new fonts to Folders TROVE", "Synced 3 new fonts to Folders TROVE"},
        {"trashed", [](int n) { return trashedFontsText(n, 0, 0, QString(), 0); }, "Moved 0 font files to the Trash",
         "Moved 1 font file to the Trash", "Moved 2 font files to the Trash"},
        {"trashed, some left", [](int n) { return trashedFontsText(1, n, 0, QString(), 0); },
         "Moved 1 font file to the Trash", "Moved 1 font file to the Trash; 1 could not be moved and stays in the library",
         "Moved 1 font file to the Trash; 2 could not be moved and stay in the library"},
        {"a collection file trashed", [](int n) { return trashedFontsText(1, 0, 1, QStringLiteral("Set.ttc"), n + 1); },
         "Moved 1 font file to the Trash", "Moved 1 font file to the Trash. 'Set.ttc' is a collection: all 2 fonts in it were removed",
         "Moved 1 font file to the Trash. 'Set.ttc' is a collection: all 3 fonts in it were removed"},
        {"collection files trashed", [](int n) { return trashedFontsText(n, 0, n, QString(), 0); },
         "Moved 0 font files to the Trash", "Moved 1 font file to the Trash",
         "Moved 2 font files to the Trash. 2 collection files went with all the fonts in them"},
        {"extracted", [&](int n) { return extractedFontsText(n, folder); }, "Extracted 0 fonts into 'Inbox'",
         "Extracted 1 font into 'Inbox'", "Extracted 2 fonts into 'Inbox'"},
        {"imported", [&](int n) { return importedFontsText(n, folder); }, "Imported 0 fonts into 'Inbox'",
         "Imported 1 font into 'Inbox'", "Imported 2 fonts into 'Inbox'"},
        {"classification started", classificationStartedText, "Visual AI: Analyzing 0 / 0 fonts...",
         "Visual AI: Analyzing 0 / 1 font...", "Visual AI: Analyzing 0 / 2 fonts..."},
        {"classification under way", [](int n) { return classificationProgressText(n / 2, n); },
         "Visual AI: Analyzed 0 / 0 fonts (0%)...", "Visual AI: Analyzed 0 / 1 font (0%)...",
         "Visual AI: Analyzed 1 / 2 fonts (50%)..."},
        {"classification finished", classificationFinishedText, "Visual AI: Complete (0 fonts analyzed).",
         "Visual AI: Complete (1 font analyzed).", "Visual AI: Complete (2 fonts analyzed)."},
        {"activation failed", [](int n) {
             // The failure count is 1, 2 or 3, and the flag is false for n = 1 alone, so one case
             // covers both the "activated" and the "deactivated" wording.
             const auto toast = ActivationDecisions::batchEndToast(n + 1, n != 1);
             // With no toast the text is empty, which fails the comparison below instead of
             // dereferencing nothing.
             return toast ? toast->text : QString();
         },
         "1 font file could not be activated.", "2 font files could not be deactivated.",
         "3 font files could not be activated."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text(0), QString::fromUtf8(c.zero));
        EXPECT_EQ(c.text(1), QString::fromUtf8(c.one));
        EXPECT_EQ(c.text(2), QString::fromUtf8(c.two));
    }
}
