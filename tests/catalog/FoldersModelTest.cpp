// The catalogue's watched folders: adding and removing folders, rescans, the
// folder tree and view, and the batches of changes the watcher reports.
#include "catalog/folders/FolderPaths.h"
#include "fontfile/FaceKey.h"
#include "tests/catalog/FoldersTestSupport.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QReadLocker>
#include <QRegularExpression>
#include <QThread>

#include <fstream>
#include <stdexcept>
#include <thread>

namespace {

using namespace Kernova::Test;
namespace fs = std::filesystem;

QString qs(const fs::path& p)
{
    return QString::fromStdString(p.string());
}

// Built on the FoldersTest fixture, whose model, store, db, watcher, discovery, toasts and tasks
// the tests below share. Background work is held in tasks until runAll, so a test can look at the
// state between a call and its result.
class Folders : public FoldersTest {
protected:
    // A folder with DejaVu Sans at its top and Cantarell one level down.
    fs::path makeFontFolder(const char* name)
    {
        const fs::path folder = makeTempDir(name);
        copyInto(fixtureFont("DejaVuSans.ttf"), folder / "DejaVuSans.ttf");
        copyInto(fixtureFont("Cantarell-Regular.otf"), folder / "Sub" / "Cantarell-Regular.otf");
        return folder;
    }
};

// Follows one addition in two halves: what addWatchedFolder has done by the time it returns, then
// what the held scan adds once runAll lets it go.
TEST_F(Folders, AddingAFolderIndexesItWithProgressAndShowsItsFonts)
{
    load(*model);
    const fs::path folder = makeFontFolder("Library");
    const QString name = QString::fromStdString(folder.filename().string());
    const size_t logFrom = appLog().size();
    QSignalSpy ingestion(model.get(), &FontCatalogModel::ingestionChanged);

    // The path goes in with a slash at its end and must be stored without it, or the same folder
    // could be listed under two spellings.
    model->addWatchedFolder(qs(folder) + "/");
    ASSERT_EQ(toastTexts(), QStringList{"Watching folder '" + name + "'..."});
    EXPECT_EQ(toasts->first().at(1).toString(), "folder");
    EXPECT_TRUE(model->isIngesting());
    EXPECT_EQ(model->ingestionStage(), 1);
    EXPECT_EQ(model->ingestionStatusText(), "Scanning fonts in " + name + "...");
    EXPECT_EQ(store->getWatchedFolders(), std::vector<std::string>{folder.string()}) << "kept clean, once";

    tasks.runAll();
    EXPECT_TRUE(watcher->isWatching(folder.string()));
    EXPECT_TRUE(toastTexts().contains("Successfully indexed 2 fonts from '" + name + "'")) << toastTexts().join("|").toStdString();
    EXPECT_EQ(familiesShown(), (QStringList{"Cantarell", "DejaVu Sans"}));
    EXPECT_EQ(db->getStoredFolderFontCount(folder.string()), 2);
    EXPECT_EQ(model->ingestionTotal(), 2) << "stage 2 counts the fonts found";
    EXPECT_GE(ingestion.count(), 2);

    const std::string log = appLog().substr(logFrom);
    const auto watching = log.find("Watching folder '" + name.toStdString() + "'...");
    const auto indexed = log.find("Successfully indexed 2 fonts from '" + name.toStdString() + "'");
    // A text that is not found gives npos, the largest position, so both finds are asserted before
    // their order is compared.
    ASSERT_NE(watching, std::string::npos);
    ASSERT_NE(indexed, std::string::npos);
    EXPECT_LT(watching, indexed);

    // A second addition of the same folder lists it once.
    model->addWatchedFolder(qs(folder / "Sub" / ".."));
    tasks.runAll();
    // Sub/.. leads back to the folder already watched, so the path has to be reduced before it is
    // compared with the stored ones.
    EXPECT_EQ(store->getWatchedFolders().size(), 1u);
}

// A blank name ends before anything starts: no toast, no task, no ingestion. A missing folder is
// judged after the tasks have run, and its failure must end the ingestion state too, or the
// progress display would stay up for a scan that is over.
TEST_F(Folders, AddingNothingOrAnUnreadableFolder)
{
    model->addWatchedFolder("   ");
    EXPECT_EQ(toasts->count(), 0);
    EXPECT_EQ(tasks.size(), 0u);
    EXPECT_FALSE(model->isIngesting());

    const fs::path missing = makeTempDir("gone") / "NotThere";
    model->addWatchedFolder(qs(missing));
    tasks.runAll();
    EXPECT_FALSE(model->isIngesting());
    ASSERT_FALSE(toasts->isEmpty());
    EXPECT_EQ(toasts->last().at(0).toString(), "Folder 'NotThere' could not be read");
    EXPECT_EQ(toasts->last().at(1).toString(), "warning");
}

// A font leaves the catalogue when no remaining watched folder covers it. With outer and inner
// both watched, removing outer drops DejaVuSans.ttf, which lies at its top, and keeps Cantarell,
// which inner still covers; removing inner drops nothing, since outer covers both.
TEST_F(Folders, RemovingAFolderKeepsWhatAnotherWatchedFolderCovers)
{
    struct Case {
        const char* name;
        bool watchInner;
        bool removeInner;  // else the outer folder is removed
        bool outerFontKept;
        bool innerFontKept;
    };
    const std::vector<Case> cases = {
        {"the only folder", false, false, false, false},
        {"the outer of two nested folders", true, false, false, true},
        {"the inner of two nested folders", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        load(*model);
        const fs::path outer = makeFontFolder("Outer");
        const fs::path inner = outer / "Sub";
        model->addWatchedFolder(qs(outer));
        if (c.watchInner)
            model->addWatchedFolder(qs(inner));
        tasks.runAll();
        ASSERT_TRUE(catalogued(outer / "DejaVuSans.ttf"));

        const fs::path removed = c.removeInner ? inner : outer;
        model->removeWatchedFolder(qs(removed));
        EXPECT_EQ(toasts->last().at(0).toString(),
                  "Removed '" + QString::fromStdString(removed.filename().string()) + "' from watched folders");
        bool listedWhilePending = false;
        for (const QVariant& v : model->watchedFolders())
            listedWhilePending = listedWhilePending || v.toMap().value("path").toString() == qs(removed);
        EXPECT_FALSE(listedWhilePending) << "hidden at once, before the store lets it go";

        tasks.runAll();
        EXPECT_EQ(catalogued(outer / "DejaVuSans.ttf"), c.outerFontKept);
        EXPECT_EQ(catalogued(inner / "Cantarell-Regular.otf"), c.innerFontKept);
        // The removed folder's own watch ends even where an outer watched folder still covers its
        // files.
        EXPECT_EQ(watcher->isWatching(removed.string()), false);
        EXPECT_EQ(familiesShown().contains("Cantarell"), c.innerFontKept);
    }
}

TEST_F(Folders, RemovingTheShownFolderReturnsToTheLibrary)
{
    load(*model);
    const fs::path shown = makeFontFolder("Shown");
    const fs::path other = makeFontFolder("Other");
    model->addWatchedFolder(qs(shown));
    model->addWatchedFolder(qs(other));
    tasks.runAll();

    QSignalSpy pathChanged(model.get(), &FontCatalogModel::activeFolderPathChanged);
    // The path set here lies below a watched folder and is not one itself; that is enough to enter
    // the folder view, which is mode 8.
    model->setActiveFolderPath(qs(shown / "Sub"));
    tasks.runAll();
    EXPECT_EQ(model->filterMode(), 8);
    EXPECT_EQ(familiesShown(), QStringList{"Cantarell"}) << "the folder view lists that folder's fonts only";
    model->setActiveFolderPath(qs(shown / "Sub"));
    EXPECT_EQ(pathChanged.count(), 1) << "the same folder again changes nothing";

    // Removing a watched folder other than the shown one must leave the view where it is.
    model->removeWatchedFolder(qs(other));
    EXPECT_EQ(model->filterMode(), 8);
    model->setActiveFolderPath(qs(shown));
    tasks.runAll();
    // The slash must not keep the path from matching the shown one. No runAll follows: the view is
    // back in mode 0 with an empty path by the time the call returns.
    model->removeWatchedFolder(qs(shown) + "/");
    EXPECT_EQ(model->filterMode(), 0);
    EXPECT_TRUE(model->activeFolderPath().isEmpty());
}

TEST_F(Folders, TreeListsRootsAndExpandedSubfoldersToDepthFive)
{
    const fs::path root = makeTempDir("Tree");
    fs::path deep = root;
    // Seven levels, two more than the tree lists, so that the depth limit and not the end of the
    // folders stops the listing.
    for (int i = 1; i <= 7; ++i) {
        deep /= "L" + std::to_string(i);
        fs::create_directories(deep);
    }
    fs::create_directories(root / ".hidden");
    store->addWatchedFolder(root.string());
    store->addWatchedFolder((root / "L1").string());  // nested: no root of its own

    QList<QVariantMap> entries;
    auto readTree = [&] {
        entries.clear();
        for (const QVariant& v : model->watchedFolders())
            entries << v.toMap();
    };
    readTree();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].value("path").toString(), qs(root));
    EXPECT_EQ(entries[0].value("depth").toInt(), 0);
    EXPECT_TRUE(entries[0].value("hasChildren").toBool());
    EXPECT_TRUE(entries[0].value("isOnline").toBool());

    fs::path p = root;
    // Toggles the root and then L1 to L7, one level a turn, with a slash added on odd turns: at i
    // = 1 the path ends in "L1/". Expansion has to be kept under the clean path, or those levels
    // would stay closed. The last turn toggles L7 and goes no deeper.
    for (int i = 0; i <= 7; ++i) {
        model->toggleFolderExpansion(qs(p) + (i % 2 ? "/" : ""));
        if (i < 7)
            p /= "L" + std::to_string(i + 1);
    }
    readTree();
    ASSERT_EQ(entries.size(), 6) << "depth 0 to 5";
    EXPECT_EQ(entries.last().value("depth").toInt(), 5);
    EXPECT_EQ(entries.last().value("name").toString(), "L5");
    EXPECT_FALSE(entries[1].value("name").toString().startsWith('.')) << "hidden folders are not listed";

    model->toggleFolderExpansion(qs(root) + "//");
    EXPECT_FALSE(model->isFolderExpanded(qs(root)));
    // Closing the root hides the whole branch, though L1 to L7 have not been toggled again.
    readTree();
    EXPECT_EQ(entries.size(), 1);

    // A folder that is gone shows offline, without children.
    fs::remove_all(root);
    // The folder was deleted behind the model's back, so the model is told before the tree is read
    // again.
    model->notifyWatchedFoldersChanged();
    readTree();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_FALSE(entries[0].value("isOnline").toBool());
    EXPECT_FALSE(entries[0].value("hasChildren").toBool());
}

// The first rescan keeps the scan state while its task waits; the two calls after it, one of them
// for the other kind of scan, add no task and give one refusal toast each. The state is freed when
// the scan ends, so a call after runAll is accepted.
TEST_F(Folders, OneScanAtATime)
{
    const fs::path system = makeFontFolder("SystemFonts");
    // The system folders are filled in before discovery is handed to the model in the services.
    discovery.systemFontFolders = {system.string()};
    CatalogFolderServices s;
    s.watcher = watcher.get();
    s.discovery = discovery;
    model->setFolderServices(s);
    load(*model);

    model->rescanLibrary();
    model->rescanLibrary();
    model->scanSystemFonts();
    EXPECT_EQ(tasks.size(), 1u);
    EXPECT_TRUE(model->isFolderScanRunning());
    EXPECT_EQ(toastTexts().count("A library scan is already running"), 2);
    EXPECT_EQ(toasts->last().at(1).toString(), "info");

    tasks.runAll();
    EXPECT_FALSE(model->isFolderScanRunning());
    EXPECT_EQ(familiesShown(), (QStringList{"Cantarell", "DejaVu Sans"}));
    EXPECT_TRUE(toastTexts().contains("Library rescanned: 2 fonts found"));

    model->scanSystemFonts();
    EXPECT_EQ(tasks.size(), 1u) << "a new scan once the last one ended";
    tasks.runAll();
    EXPECT_TRUE(toastTexts().contains("System fonts scanned: 2 fonts found"));
}

// The first start's scan begins on the thread that opened the empty
// catalogue, without waiting for the GUI thread; the views hear of it on the
// GUI thread only, before they hear of its result, and it is the one scan.
TEST_F(Folders, TheFirstScanBeginsOffTheGuiThreadAndTellsTheViewsOnIt)
{
    discovery.systemFontFolders = {makeFontFolder("SystemFonts").string()};
    CatalogFolderServices s;
    s.watcher = watcher.get();
    s.discovery = discovery;
    model->setFolderServices(s);
    std::vector<QThread*> loadingThreads;
    // A direct connection runs the lambda on the thread that emits, so currentThread names the
    // emitter. A queued one would show the model's thread whatever thread had emitted.
    QObject::connect(model.get(), &FontCatalogModel::isLoadingChanged, model.get(),
                     [&] { loadingThreads.push_back(QThread::currentThread()); }, Qt::DirectConnection);

    // The thread is joined before the checks and no event is processed in between, so whatever it
    // posted to the GUI thread is still waiting. The scan has to be under way at this point while
    // the toasts and the loading signal are still silent.
    std::thread opener([&] { model->scanEmptyCatalogue(); });
    opener.join();
    EXPECT_EQ(tasks.size(), 1u) << "the discovery is under way with no event delivered";
    EXPECT_TRUE(model->isFolderScanRunning());
    EXPECT_TRUE(toastTexts().isEmpty()) << toastTexts().join("|").toStdString();
    EXPECT_TRUE(loadingThreads.empty());

    // The discovery ends before the GUI thread gets to the announcement.
    tasks.runFirstHeld();
    EXPECT_EQ(db->getCatalogFontCount(), 2);
    // The fonts are stored, yet the scan counts as running until the GUI thread hears of its end,
    // so this call is refused. Its toast comes at once, which puts the refusal ahead of the
    // announcement still waiting in the event queue.
    model->scanSystemFonts();
    ASSERT_TRUE(runUntil([&] { return model->rowCount() == 2; })) << "the scan's own load shows its fonts";
    const QStringList told = toastTexts();
    ASSERT_EQ(told.size(), 3) << told.join("|").toStdString();
    EXPECT_EQ(told.at(0), "A library scan is already running") << "a second scan is refused while it runs";
    EXPECT_EQ(told.at(1), "Scanning system fonts...");
    EXPECT_EQ(told.at(2), "System fonts scanned: 2 fonts found");
    EXPECT_FALSE(model->isFolderScanRunning());
    EXPECT_EQ(familiesShown(), (QStringList{"Cantarell", "DejaVu Sans"}));
    // On an empty list the loop below would pass without having checked a thread.
    ASSERT_FALSE(loadingThreads.empty());
    for (QThread* t : loadingThreads)
        EXPECT_EQ(t, QCoreApplication::instance()->thread()) << "loading state changes only on the GUI thread";
}

// A scan that throws is logged and told to the user, and the scan state
// ends, so the next scan can run.
TEST_F(Folders, AFailedScanIsToldToTheUser)
{
    struct Case {
        const char* name;
        bool systemOnly;
        const char* toast;
    };
    const std::vector<Case> cases = {
        {"rescan", false, "The library rescan failed: the disk went away"},
        {"system scan", true, "The system font scan failed: the disk went away"},
    };
    // Both cases use the same model, so the second can start its scan just because the failed
    // first one gave up the running state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        discovery.systemFontFolders = {makeFontFolder("Failing").string()};
        // The exception comes out of the scan's own use of discovery, and its text has to reach
        // the toast behind the name of the scan that failed.
        discovery.isInternalStoragePath = [](const std::string&) -> bool {
            throw std::runtime_error("the disk went away");
        };
        CatalogFolderServices s;
        s.watcher = watcher.get();
        s.discovery = discovery;
        model->setFolderServices(s);
        toasts->clear();

        if (c.systemOnly)
            model->scanSystemFonts();
        else
            model->rescanLibrary();
        tasks.runAll();
        EXPECT_FALSE(model->isFolderScanRunning());
        EXPECT_TRUE(toastTexts().contains(QString::fromLatin1(c.toast))) << toastTexts().join(" | ").toStdString();
        bool failureKind = false;
        // The third argument of a toast is its kind. Text and kind are tested on the same toast,
        // so a failure toast with another text does not count.
        for (const auto& args : *toasts)
            failureKind = failureKind || (args.at(0).toString() == QLatin1String(c.toast) && args.at(2) == "failure");
        EXPECT_TRUE(failureKind) << "the toast says it is a failure";
    }
}

TEST_F(Folders, AScanOutlivingItsModelStoresNothing)
{
    const fs::path system = makeFontFolder("SystemFonts");
    discovery.systemFontFolders = {system.string()};
    CatalogFolderServices s;
    s.watcher = watcher.get();
    s.discovery = discovery;
    model->setFolderServices(s);
    // With a watched folder besides the system one, the rescan has both kinds of folder to store
    // from, and the final count of 0 speaks for both.
    store->addWatchedFolder(makeFontFolder("Watched").string());

    model->rescanLibrary();
    ASSERT_EQ(tasks.size(), 1u);
    // The spy watches the model, so it is let go first. The task stays queued after its model is
    // gone, and running it must neither reach the model nor write to the database, which is still
    // open.
    toasts.reset();
    model.reset();
    tasks.runAll();
    EXPECT_EQ(db->getCatalogFontCount(), 0) << "every step of the rescan stops once its model is gone";
}

TEST_F(Folders, PickingAFolderAddsIt)
{
    pickerAnswer = QString();
    model->pickAndAddFolder();
    EXPECT_EQ(pickerTitles, QStringList{"Select Font Folder to Sync"});
    EXPECT_TRUE(store->getWatchedFolders().empty()) << "a cancelled dialog adds nothing";

    const fs::path folder = makeFontFolder("Picked");
    pickerAnswer = qs(folder);
    model->pickAndAddFolder();
    tasks.runAll();
    EXPECT_EQ(store->getWatchedFolders(), std::vector<std::string>{folder.string()});
}

// --- Changes on disk

// Hydrated family rows, one file per style, held and shown.
QList<FontItem> familyRows(const QList<QPair<QString, QStringList>>& families)
{
    // Nothing here touches a file or the database, so the paths need not exist.
    QList<FontItem> rows;
    int id = 1;
    for (const auto& [family, files] : families) {
        FontItem row;
        row.familyId = id++;
        row.family = family;
        row.hydrated = true;
        for (const QString& file : files) {
            FontStyleItem s;
            s.filePath = file;
            s.styleName = QFileInfo(file).completeBaseName();
            row.styles << s;
        }
        row.styleCount = static_cast<int32_t>(row.styles.size());
        // first() needs an element, so a family must come with at least one file. The row takes
        // its path and subfamily from its first style, which is why removing that style later
        // changes both.
        row.filePath = files.first();
        row.subfamily = row.styles.first().styleName;
        rows << row;
    }
    return rows;
}

// Twenty removed files are the last count handled row by row; one more turns the change into a
// single reset. F00 to F19 give 20 rowsRemoved signals and no reset, F00 to F20 give one of each.
TEST_F(Folders, RemovedFilesLeaveTheRowsInPlaceOrInOneReset)
{
    struct Case {
        const char* name;
        int removed;
        int resets;
    };
    for (const Case& c : std::vector<Case>{{"twenty files, row by row", 20, 0}, {"twenty-one files, one reset", 21, 1}}) {
        SCOPED_TRACE(c.name);
        QList<QPair<QString, QStringList>> families;
        QStringList removed;
        for (int i = 0; i < 30; ++i) {
            // Two digits, padded with a zero, keep F02 ahead of F10 when names are sorted as text.
            const QString file = QStringLiteral("/lib/F%1.ttf").arg(i, 2, 10, QLatin1Char('0'));
            families << qMakePair(QStringLiteral("F%1").arg(i, 2, 10, QLatin1Char('0')), QStringList{file});
            if (i < c.removed)
                removed << file;
        }
        FontCatalogModelTestAccess::setRows(*model, familyRows(families));
        // The spies are made after setRows, so signals from filling the model are not counted.
        QSignalSpy resets(model.get(), &FontCatalogModel::modelReset);
        QSignalSpy rowsGone(model.get(), &FontCatalogModel::rowsRemoved);
        model->handleIncrementalChanges({}, removed);
        EXPECT_EQ(resets.count(), c.resets);
        // A reset to fewer rows tells of the old number, the rows past the
        // new end blank, and removes those right after it.
        EXPECT_EQ(rowsGone.count(), c.resets ? 1 : c.removed);
        if (c.resets && rowsGone.count() == 1) {
            // 30 rows less 21 leave 9, so the tail taken away runs from row 9 to row 29.
            EXPECT_EQ(rowsGone.first().at(1).toInt(), 30 - c.removed);
            EXPECT_EQ(rowsGone.first().at(2).toInt(), 29);
        }
        EXPECT_EQ(model->rowCount(), 30 - c.removed);
        // The held rows are checked as well as the shown ones, since a row left among them could
        // come back with a later view.
        EXPECT_EQ(FontCatalogModelTestAccess::allRows(*model).size(), 30 - c.removed);
        EXPECT_EQ(toasts->last().at(0).toString(), QStringLiteral("Removed %1 fonts from Folders TROVE").arg(c.removed));
        tasks.runAll();
    }
}

// Files no row holds (the watcher took them out before the orphan pass found
// them too) leave the views as they are, however many they are.
TEST_F(Folders, RemovingFilesNoRowHoldsChangesNoRow)
{
    QList<QPair<QString, QStringList>> families;
    for (int i = 0; i < 30; ++i)
        families << qMakePair(QStringLiteral("F%1").arg(i, 2, 10, QLatin1Char('0')),
                              QStringList{QStringLiteral("/lib/F%1.ttf").arg(i, 2, 10, QLatin1Char('0'))});
    // One count on each side of the limit of twenty: a long list of files must not cause a reset
    // by its length when none of them matches a row.
    for (const int count : {3, 25}) {
        SCOPED_TRACE(count);
        FontCatalogModelTestAccess::setRows(*model, familyRows(families));
        QStringList gone;
        for (int i = 0; i < count; ++i)
            gone << QStringLiteral("/lib/Gone%1.ttf").arg(i);
        QSignalSpy resets(model.get(), &FontCatalogModel::modelReset);
        QSignalSpy rowsGone(model.get(), &FontCatalogModel::rowsRemoved);
        QSignalSpy changed(model.get(), &FontCatalogModel::dataChanged);
        model->handleIncrementalChanges({}, gone);
        EXPECT_EQ(resets.count(), 0);
        EXPECT_EQ(rowsGone.count(), 0);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(model->rowCount(), 30);
        tasks.runAll();
    }
}

// A watcher batch reaches the model from the watcher's thread, which works
// out the removed rows' keys itself; the rows that go must be those a call on
// the GUI thread removes: a path written with a trailing slash, a
// collection's other faces, and a burst large enough for one reset.
TEST_F(Folders, AWatcherBatchRemovesTheRowsADirectCallRemoves)
{
    // Makes the key of one face inside a collection file. "Pair" lists the plain path and the keys
    // for 1 and 7, three styles in one file, and removing the file by its plain path has to take
    // all three.
    const auto face = [](const char* file, uint32_t index) {
        return QString::fromStdString(Kernova::makeFaceKey(file, index));
    };
    QList<QPair<QString, QStringList>> families = {
        {"Sans", {"/lib/Sans-Regular.ttf", "/lib/Sans-Bold.ttf"}},
        {"Pair", {"/lib/pair.ttc", face("/lib/pair.ttc", 1), face("/lib/pair.ttc", 7)}},
        {"Solo", {"/lib/Solo.otf"}},
    };
    QStringList many;
    for (int i = 0; i < 24; ++i) {
        const QString file = QStringLiteral("/lib/M%1.ttf").arg(i, 2, 10, QLatin1Char('0'));
        families << qMakePair(QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0')), QStringList{file});
        many << file;
    }
    struct Case {
        const char* name;
        QStringList removed;
        QStringList shownAfter;  // family/styles of the rows other than M00-M23
        int manyLeft;
    };
    const Case cases[] = {
        {"a style, written with a trailing slash", {"/lib/Sans-Regular.ttf/"}, {"Sans/1", "Pair/3", "Solo/1"}, 24},
        {"a collection with its other faces", {"/lib/pair.ttc"}, {"Sans/2", "Solo/1"}, 24},
        {"a burst past the row-by-row limit", many + QStringList{"/lib/pair.ttc", "/lib/Sans-Bold.ttf"},
         {"Sans/1", "Solo/1"}, 0},
    };
    // Writes each shown row as family and style count, "Sans/2" for instance, so that a difference
    // in rows, order or count becomes a difference in text.
    const auto shown = [this] {
        QStringList out;
        for (int i = 0; i < model->rowCount(); ++i)
            out << read(*model, i, FontCatalogModel::FamilyRole).toString() + "/"
                       + QString::number(read(*model, i, FontCatalogModel::StyleCountRole).toInt());
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontCatalogModelTestAccess::setRows(*model, familyRows(families));
        // The direct call comes first and its result is the measure for the watcher's route below.
        model->handleIncrementalChanges({}, c.removed, false);
        const QStringList direct = shown();
        // The pattern drops names beginning with M and leaves Sans, Pair and Solo. Both sides are
        // sorted because order does not matter to this check; the later comparison with direct
        // does include it.
        QStringList others = direct.filter(QRegularExpression("^[^M]"));
        others.sort();
        QStringList expected = c.shownAfter;
        expected.sort();
        EXPECT_EQ(others, expected);
        EXPECT_EQ(direct.size() - others.size(), c.manyLeft);
        const qsizetype directHeld = FontCatalogModelTestAccess::allRows(*model).size();
        tasks.runAll();

        FontCatalogModelTestAccess::setRows(*model, familyRows(families));
        const int toastsBefore = int(toasts->count());
        std::vector<std::string> removed;
        for (const QString& path : c.removed)
            removed.push_back(path.toStdString());
        std::thread watcherThread([&] { model->queueIncrementalChanges({}, removed); });
        watcherThread.join();
        // Joining the thread does not mean the batch has been applied, as that waits for the GUI
        // thread's events. A toast beyond the count taken before is the sign that it has.
        ASSERT_TRUE(runUntil([&] { return toasts->count() > toastsBefore; }));
        EXPECT_EQ(shown(), direct);
        EXPECT_EQ(FontCatalogModelTestAccess::allRows(*model).size(), directHeld);
        tasks.runAll();
    }
}

TEST_F(Folders, RemovingOneStyleUpdatesItsFamilyRow)
{
    FontCatalogModelTestAccess::setRows(
        *model, familyRows({{"Sans", {"/lib/Sans-Regular.ttf", "/lib/Sans-Bold.ttf", "/lib/Sans-Italic.ttf"}},
                            {"Solo", {"/lib/Solo.ttf"}}}));
    QSignalSpy changed(model.get(), &FontCatalogModel::dataChanged);
    QSignalSpy removedRows(model.get(), &FontCatalogModel::rowsRemoved);
    const size_t logFrom = appLog().size();

    // A trailing slash still matches the catalogued path.
    model->handleIncrementalChanges({}, {"/lib/Sans-Regular.ttf/"});
    ASSERT_EQ(changed.count(), 1);
    // The removed style was the first one, so the row's own path and subfamily move on to
    // Sans-Bold.ttf and their two roles change along with the style count and the style list. The
    // roles are compared as sets, because their order carries no meaning.
    const QList<int> roles = changed.first().at(2).value<QList<int>>();
    EXPECT_EQ(QSet<int>(roles.begin(), roles.end()),
              (QSet<int>{FontCatalogModel::StyleCountRole, FontCatalogModel::StylesRole,
                         FontCatalogModel::FilePathRole, FontCatalogModel::SubfamilyRole}));
    EXPECT_EQ(read(*model, 0, FontCatalogModel::StyleCountRole).toInt(), 2);
    EXPECT_EQ(read(*model, 0, FontCatalogModel::FilePathRole).toString(), "/lib/Sans-Bold.ttf");
    EXPECT_EQ(toasts->last().at(0).toString(), "Removed font: Sans-Regular.ttf");
    EXPECT_NE(appLog().find("Removed font: Sans-Regular.ttf", logFrom), std::string::npos);

    // A family that loses its last style loses its row as well, so this is a rowsRemoved and not
    // another dataChanged.
    model->handleIncrementalChanges({}, {"/lib/Solo.ttf"}, false);
    EXPECT_EQ(removedRows.count(), 1);
    EXPECT_EQ(familiesShown(), QStringList{"Sans"});
    EXPECT_EQ(toasts->last().at(0).toString(), "Removed font: Sans-Regular.ttf") << "no toast when asked for none";
    tasks.runAll();
}

// Each case narrows the view first and then reports a stored Cantarell file, which joins if the
// view would have shown it: "cant" matches the family whatever the letter case, "dejavu" does not,
// and the variable view, mode 6, leaves it out.
TEST_F(Folders, NewFilesJoinOnlyTheViewsThatShowThem)
{
    struct Case {
        const char* name;
        const char* search;
        bool variableOnly;
        bool inserted;
    };
    const std::vector<Case> cases = {
        {"the whole library", "", false, true},
        {"a search the family matches", "cant", false, true},
        {"a search it does not match", "dejavu", false, false},
        {"variable fonts only", "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        const fs::path folder = makeTempDir("View");
        copyInto(fixtureFont("DejaVuSans.ttf"), folder / "DejaVuSans.ttf");
        model->addWatchedFolder(qs(folder));
        tasks.runAll();
        if (*c.search)
            model->setSearchQuery(c.search);
        if (c.variableOnly)
            model->setFilterMode(6);
        tasks.runAll();
        const int before = model->rowCount();

        // A file the watcher has stored, as it reports it.
        const fs::path added = folder / "Cantarell-Regular.otf";
        copyInto(fixtureFont("Cantarell-Regular.otf"), added);
        model->handleIncrementalChanges({qs(added)}, {});
        tasks.runAll();  // nothing stored yet: nothing to show
        EXPECT_EQ(model->rowCount(), before);
        std::atomic<bool> cancel{false};
        // Stores the new file as the watcher does before it reports, so the second call finds an
        // entry where the first found none.
        Kernova::scanDirectoryForFonts(&cancel, folder.string(), false, {}, false, discovery);
        model->handleIncrementalChanges({qs(added)}, {});
        tasks.runAll();
        EXPECT_EQ(familiesShown().contains("Cantarell"), c.inserted) << familiesShown().join("|").toStdString();
        EXPECT_EQ(toasts->last().at(0).toString(), "Added font: Cantarell-Regular.otf");
        // Under the search "cant" DejaVu Sans is not shown, so the order of the two families is
        // checked without a search.
        if (c.inserted && !*c.search) {
            EXPECT_EQ(familiesShown(), (QStringList{"Cantarell", "DejaVu Sans"})) << "at its place by name";
        }
    }
}

TEST_F(Folders, ABatchOfNewFilesReachesTheShownRowsAndTheHeldLibrary)
{
    const fs::path folder = makeTempDir("Batch");
    copyInto(fixtureFont("DejaVuSans.ttf"), folder / "DejaVuSans.ttf");
    copyInto(fixtureFont("Cantarell-Regular.otf"), folder / "Cantarell-Regular.otf");
    model->addWatchedFolder(qs(folder));
    tasks.runAll();
    ASSERT_EQ(familiesShown(), (QStringList{"Cantarell", "DejaVu Sans"}));
    // Gives -1 for a family that is not shown, so a missing row cannot be mistaken for one without
    // styles.
    const auto stylesOf = [&](const QString& family) {
        const int row = static_cast<int>(familiesShown().indexOf(family));
        return row < 0 ? -1 : read(*model, row, FontCatalogModel::StyleCountRole).toInt();
    };

    // In one batch, as the watcher reports what it stored: a second file of
    // a shown family and a family of its own.
    const fs::path copy = folder / "DejaVuSans-Copy.ttf";
    const fs::path mono = folder / "DejaVuSansMono-Bold.ttf";
    // The copy is the same font under another file name, so it adds a second style to DejaVu Sans
    // and no family, while the mono font brings a family name of its own.
    copyInto(fixtureFont("DejaVuSans.ttf"), copy);
    copyInto(fixtureFont("DejaVuSansMono-Bold.ttf"), mono);
    std::atomic<bool> cancel{false};
    Kernova::scanDirectoryForFonts(&cancel, folder.string(), false, {}, false, discovery);
    model->handleIncrementalChanges({qs(copy), qs(mono)}, {});
    tasks.runAll();
    const QStringList all{"Cantarell", "DejaVu Sans", "DejaVu Sans Mono"};
    EXPECT_EQ(familiesShown(), all);
    EXPECT_EQ(stylesOf("DejaVu Sans"), 2);
    // Files reported again (saved once more) replace their own styles.
    model->handleIncrementalChanges({qs(folder / "DejaVuSans.ttf"), qs(copy)}, {});
    tasks.runAll();
    // Styles are matched by their file: appending the two reported ones to those already there
    // would give 4.
    EXPECT_EQ(stylesOf("DejaVu Sans"), 2);

    // The library comes back from another view as the batch left it.
    model->setFilterMode(6);
    tasks.runAll();
    model->setFilterMode(0);
    // Going to mode 6 and back brings the library up again, so a batch applied to the shown rows
    // alone would come back here with the old families and counts.
    tasks.runAll();
    EXPECT_EQ(familiesShown(), all);
    EXPECT_EQ(stylesOf("DejaVu Sans"), 2);
}

TEST_F(Folders, ABatchOfNewFamiliesTakesTheirPlacesByName)
{
    const fs::path folder = makeTempDir("Places");
    // Writes a one-letter file for each family and puts its entry straight into the database, so
    // names can be chosen freely without real fonts. The returned paths have the form
    // handleIncrementalChanges takes.
    const auto stored = [&](std::initializer_list<const char*> families) {
        std::vector<Kernova::CachedFontEntry> entries;
        QStringList paths;
        for (const char* family : families) {
            const fs::path file = folder / (std::string(family) + "-Regular.ttf");
            std::ofstream(file) << "x";
            entries.push_back(styleEntry(family, "Regular", file.string()));
            paths << qs(file);
        }
        // An expectation, because googletest's fatal assertions cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(db->putBatch(entries));
        return paths;
    };
    stored({"Bravo", "Delta", "Foxtrot"});
    model->loadFromDatabase();
    tasks.runAll();
    ASSERT_EQ(familiesShown(), (QStringList{"Bravo", "Delta", "Foxtrot"}));

    // Before the first, between others (letter case ignored) and after the last.
    model->handleIncrementalChanges(stored({"Golf", "charlie", "Alpha", "Echo"}), {});
    tasks.runAll();
    // Plain byte order would put "charlie" behind "Golf", as small letters come after capitals.
    EXPECT_EQ(familiesShown(), (QStringList{"Alpha", "Bravo", "charlie", "Delta", "Echo", "Foxtrot", "Golf"}));
}

TEST_F(Folders, TheWatcherBringsFilesInAndOutByItself)
{
    connectWatcher();
    load(*model);
    // The sidebar shows the folder's count through a QML binding, which
    // hears a change before any other receiver of the signal.
    QQmlEngine engine;
    // Engine and component are declared before sidebar, so the QML object is destroyed ahead of
    // both.
    QQmlComponent component(&engine);
    // The binding gives the first watched folder's count, or -1 while none is listed. It is
    // evaluated again when the model signals a change, so a signal sent before the new count can
    // be read would leave the old number standing.
    component.setData("import QtQml\nQtObject { property QtObject model; readonly property int count: "
                      "model && model.watchedFolders.length > 0 ? model.watchedFolders[0].count : -1 }",
                      QUrl());
    const std::unique_ptr<QObject> sidebar(
        component.createWithInitialProperties({{"model", QVariant::fromValue<QObject*>(model.get())}}));
    ASSERT_TRUE(sidebar) << component.errorString().toStdString();
    const auto shownCount = [&] { return sidebar->property("count").toInt(); };

    const fs::path folder = makeTempDir("Live");
    copyInto(fixtureFont("DejaVuSans.ttf"), folder / "DejaVuSans.ttf");
    model->addWatchedFolder(qs(folder));
    tasks.runAll();
    ASSERT_EQ(familiesShown(), QStringList{"DejaVu Sans"});
    EXPECT_EQ(shownCount(), 1);
    model->watchedFolders();  // other readers keep the tree current meanwhile

    // The folder New is not there yet, so the watcher has to notice a new subfolder as well as the
    // font inside it.
    const fs::path dropped = folder / "New" / "Cantarell-Regular.otf";
    copyInto(fixtureFont("Cantarell-Regular.otf"), dropped);
    // File events arrive when the system delivers them, so the test waits on conditions. The
    // sidebar's count may follow later than the row and therefore has a wait of its own.
    ASSERT_TRUE(runUntil([&] { return familiesShown().contains("Cantarell"); })) << familiesShown().join("|").toStdString();
    EXPECT_TRUE(toastTexts().contains("Added font: Cantarell-Regular.otf"));
    EXPECT_TRUE(runUntil([&] { return shownCount() == 2; })) << shownCount();

    const size_t logFrom = appLog().size();
    fs::remove(folder / "DejaVuSans.ttf");
    ASSERT_TRUE(runUntil([&] { return !familiesShown().contains("DejaVu Sans"); }));
    ASSERT_TRUE(runUntil([&] { return appLog().find("Removed font: DejaVuSans.ttf", logFrom) != std::string::npos; }));
    EXPECT_FALSE(catalogued(folder / "DejaVuSans.ttf"));
    EXPECT_TRUE(runUntil([&] { return shownCount() == 1; })) << shownCount();
}

// --- The orphan pass

TEST(FolderOrphans, OnlyFilesConfirmedGoneOnAPresentVolume)
{
    const fs::path root = makeTempDir("orphans");
    fs::create_directories(root / "Fonts");
    writeTextFile(root / "Fonts" / "here.ttf", "x");
    writeTextFile(root / "Fonts" / "pair.ttc", "x");
    const CatalogFolders::VolumeTable none("", "");
    // The first text lists the configured volumes, the second the mounted ones. Fonts is a mount
    // point here whose volume is missing from the second, as with an unplugged drive: its files
    // seem gone but must be kept.
    const CatalogFolders::VolumeTable unplugged(
        "# comment\n/dev/sdb1 " + (root / "Fonts").string() + " ext4 defaults 0 2\n", "/dev/sda1 / ext4 rw 0 0\n");
    // GoneRoot is not created. A watched folder that is missing as a whole may lie on a drive that
    // is away, so its files do not count as confirmed gone.
    const std::vector<std::string> roots = {(root / "Fonts").string(), (root / "GoneRoot").string()};
    struct Case {
        const char* name;
        std::string path;
        const CatalogFolders::VolumeTable* volumes;
        bool orphan;
    };
    // gone.ttf appears twice with the same path: an orphan by the first table, kept by the second.
    // For a face key, the part before "#" is looked for on disk, so pair.ttc#1 stays and
    // gone.ttc#2 goes. Web and resource addresses are left alone, as they name no file on disk.
    const std::vector<Case> cases = {
        {"deleted from a present folder", (root / "Fonts" / "gone.ttf").string(), &none, true},
        {"still there", (root / "Fonts" / "here.ttf").string(), &none, false},
        {"below a watched folder that is gone", (root / "GoneRoot" / "a.ttf").string(), &none, false},
        {"on a configured volume that is not mounted", (root / "Fonts" / "gone.ttf").string(), &unplugged, false},
        {"its parent is a file", (root / "Fonts" / "here.ttf" / "x.ttf").string(), &none, true},
        {"a collection's second face, its file there", (root / "Fonts" / "pair.ttc").string() + "#1", &none, false},
        {"a face of a collection that is gone", (root / "Fonts" / "gone.ttc").string() + "#2", &none, true},
        {"a web address", "https://example.com/a.ttf", &none, false},
        {"a resource", "qrc:/fonts/a.ttf", &none, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CatalogFolders::isConfirmedOrphan(c.path, roots, *c.volumes), c.orphan) << c.name;
}

TEST_F(Folders, OrphanPassDropsFilesThatAreGone)
{
    const fs::path folder = makeFontFolder("Orphans");
    model->addWatchedFolder(qs(folder));
    tasks.runAll();
    ASSERT_EQ(familiesShown(), (QStringList{"Cantarell", "DejaVu Sans"}));
    watcher->removeDirectory(folder.string());  // the pass, not the watcher, notices
    fs::remove(folder / "Sub" / "Cantarell-Regular.otf");
    const size_t logFrom = appLog().size();

    // The results are read after runAll, since the pass leaves its work to tasks. One of the two
    // files is gone: it must leave both the database and the shown rows, while the file still on
    // disk keeps its entry.
    model->reconcileOrphanFontsAsync();
    tasks.runAll();
    EXPECT_FALSE(catalogued(folder / "Sub" / "Cantarell-Regular.otf"));
    EXPECT_TRUE(catalogued(folder / "DejaVuSans.ttf"));
    EXPECT_EQ(familiesShown(), QStringList{"DejaVu Sans"});
    EXPECT_NE(appLog().find("Reconciliation: Successfully cleaned 1 orphans.", logFrom), std::string::npos);
}

}  // namespace
