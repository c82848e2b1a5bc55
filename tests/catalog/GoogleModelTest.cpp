/*
 * Runs a catalogue model through its Google view, single downloads, the offline batch and the
 * on/off switch, with the Google endpoints pointed at a loopback server. A test either lets the
 * model load the full catalogue or plants a few made-up rows with holdAndShow() and serves files
 * for some of them; a style with no route is how a failed download comes about. Model work is
 * queued, so results are read after the test has run the tasks, delivered events or waited on a
 * spy. Failed downloads and catalogue families live outside the fixture, which resets them around
 * the tests.
 */
#include "catalog/google/GoogleRows.h"
#include "google/GoogleCatalog.h"
#include "google/GoogleEndpoints.h"
#include "google/GoogleFontCache.h"
#include "google/GoogleFontResolver.h"
#include "google/GoogleOnlineSync.h"
#include "settings/FontSettingsController.h"
#include "tests/settings/SettingsTestServices.h"
#include "tests/catalog/CatalogTestSupport.h"
#include "tests/google/LoopbackServer.h"

#include <QSettings>
#include <QSignalSpy>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

// A model over a small library, a private data folder, and a loopback
// server standing in for every Google host.
class GoogleModelTest : public CatalogTest {
protected:
    void SetUp() override
    {
        // The home folder moves first, so that the base set-up already runs against the private
        // folder and not the user's own data.
        redirectHome(makeTempDir("googlemodel"));
        CatalogTest::SetUp();
        server = std::make_unique<LoopbackServer>();
        // The endpoints are built from the server's address, so the server has to exist by now.
        pointGoogleEndpointsAt(*server);
        // Both are process-wide: a failure or a family list left by an earlier test would
        // otherwise change what this one downloads or shows.
        Google::clearAllFailedDownloads();
        Google::resetGoogleCatalogFamilies();
    }
    void TearDown() override
    {
        // Once the server is gone its address answers nothing, so the endpoints go back to the
        // stored settings and the next user of them does not inherit a dead port.
        server.reset();
        Google::GoogleEndpoints::reloadFromSettings();
        Google::resetGoogleCatalogFamilies();
    }

    // The address a catalogue row carries. It differs from the path the tests serve:
    // "ofl/alpha/Alpha-Regular.ttf" is /cdn/gh/google/fonts@main/ofl/alpha/Alpha-Regular.ttf in
    // the row.
    QString cdnUrl(const QString& path) const { return server->base() + "/cdn/gh/google/fonts@main/" + path; }
    // The path under which a file is routed and its requests are counted,
    // /raw/google/fonts/main/ofl/alpha/Alpha-Regular.ttf for the same file. A download that
    // succeeds has therefore gone from the row's CDN address to the raw one.
    QString rawTarget(const QString& path) const { return "/raw/google/fonts/main/" + path; }

    // A catalogue row of `family` with the styles Regular and Bold, each
    // with its own file on the CDN.
    FontItem googleRow(const QString& family)
    {
        FontItem row;
        row.family = family;
        row.subfamily = "Regular";
        row.isGoogle = true;
        row.styleCount = 2;
        for (const QString style : {"Regular", "Bold"}) {
            FontStyleItem s;
            s.styleName = style;
            // Just the folder is in lower case: "Alpha" and "Bold" give ofl/alpha/Alpha-Bold.ttf.
            // serve() builds the same path and must stay in step, or the file is not found.
            s.filePath = cdnUrl("ofl/" + family.toLower() + "/" + family + "-" + style + ".ttf");
            s.remoteUrl = s.filePath;
            s.isGoogle = true;
            row.styles.append(s);
        }
        // The row shares its address with Regular, its own style. That is why fetching Regular
        // marks the whole row as downloaded while fetching Bold does not.
        row.filePath = row.styles.at(0).filePath;
        row.remoteUrl = row.filePath;
        return row;
    }
    // Makes one style of a family downloadable. Styles not passed here have no route, which the
    // failure and batch tests rely on.
    void serve(const QString& family, const QString& style)
    {
        Route r;
        r.body = validFontBytes();
        server->route(rawTarget("ofl/" + family.toLower() + "/" + family + "-" + style + ".ttf"), r);
    }
    // Google rows held and shown, as after a load in the Google view.
    void holdAndShow(FontCatalogModel& model, const QList<FontItem>& rows)
    {
        // The held rows go in before the indexes are rebuilt, since the indexes are made from
        // them; a lookup by family name would otherwise miss the new rows.
        FontCatalogModelTestAccess::setGoogleRows(model, rows);
        model.rebuildGoogleIndexes();
        FontCatalogModelTestAccess::setRows(model, rows);
    }
    static const FontItem& rowOf(const QList<FontItem>& rows, const QString& family)
    {
        for (const FontItem& r : rows) {
            if (r.family == family)
                return r;
        }
        // Static, so the reference is still valid after the return. ADD_FAILURE() does not stop
        // the test, and the checks that follow then read an empty row.
        static const FontItem none;
        ADD_FAILURE() << "no row " << family.toStdString();
        return none;
    }
    // Names come back in the order of the row's styles, so comparisons with an expected list
    // depend on that order.
    static QStringList downloadedStyles(const FontItem& row)
    {
        QStringList out;
        for (const FontStyleItem& s : row.styles) {
            if (s.isDownloaded)
                out << s.styleName;
        }
        return out;
    }
    // Runs queued model tasks and events until `done` holds (bounded).
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        // The condition is tested before the clock: one that already holds returns true with no
        // work run, and one met during the last round still counts even if that round went past
        // the limit.
        while (!done()) {
            if (timer.elapsed() > timeoutMs)
                return false;
            tasks.runAll();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    std::unique_ptr<LoopbackServer> server;
};

// Reads through the model's role, so it gives what a view would show and not what the lists behind
// it hold.
QStringList familiesOf(FontCatalogModel& model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.data(model.index(i), FontCatalogModel::FamilyRole).toString();
    return out;
}

}  // namespace

TEST_F(GoogleModelTest, GoogleViewListsTheCatalogueAndSwitchingOffReturnsToTheLibrary)
{
    addFamilies(3);
    auto model = makeModel();
    load(*model);
    ASSERT_EQ(model->rowCount(), 3);

    // The spy is set before the view is switched, so that the start of the load is seen as well as
    // its end: two changes in all.
    QSignalSpy loading(model.get(), &FontCatalogModel::isLoadingGoogleCatalogChanged);
    model->setFilterMode(3);
    tasks.runAll();
    EXPECT_FALSE(model->isLoadingGoogleCatalog());
    EXPECT_EQ(loading.count(), 2);

    // The loader is asked directly and checked against a fixed number. Comparing the model with
    // the loader alone would miss a list that both had read in part.
    const int catalogueFamilies = static_cast<int>(Google::loadGoogleCatalog().rows.size());
    EXPECT_EQ(catalogueFamilies, 1916);
    EXPECT_EQ(model->rowCount(), catalogueFamilies);
    EXPECT_EQ(model->googleCount(), catalogueFamilies);
    EXPECT_EQ(model->googleRowsSnapshot().size(), catalogueFamilies);
    const QStringList families = familiesOf(*model);
    EXPECT_TRUE(families.contains("Roboto"));
    EXPECT_TRUE(families.contains("ABeeZee"));
    EXPECT_FALSE(families.contains(QString::fromStdString(familyName(0))));
    // A step of 97 samples 20 of the 1916 rows, from 0 to 1843, which covers the whole length
    // without reading each row.
    for (int i = 0; i < model->rowCount(); i += 97) {
        EXPECT_TRUE(model->data(model->index(i), FontCatalogModel::IsGoogleRole).toBool()) << i;
        EXPECT_EQ(model->data(model->index(i), FontCatalogModel::SourceOriginRole).toString(), "GOOGLE") << i;
    }
    const FontItem& roboto = rowOf(model->googleRowsSnapshot(), "Roboto");
    EXPECT_EQ(roboto.foundry, "Google Fonts");
    EXPECT_GT(roboto.styles.size(), 1);
    // The address is built from the redirected endpoint, so a download of this row would go to the
    // loopback server.
    EXPECT_TRUE(roboto.filePath.startsWith(server->base())) << roboto.filePath.toStdString();

    // The search narrows the Google view in memory.
    model->setSearchQuery("roboto");
    tasks.runAll();
    // More than one family has "roboto" in its name, and far fewer than 40 do, so the two bounds
    // catch both an over-strict search and one that does not narrow.
    EXPECT_GT(model->rowCount(), 1);
    EXPECT_LT(model->rowCount(), 40);
    for (const QString& f : familiesOf(*model))
        EXPECT_TRUE(f.contains("roboto", Qt::CaseInsensitive)) << f.toStdString();
    // A load of the view while searching narrows it the same way, rather
    // than putting the matches first and every other family after them.
    model->loadFromDatabase();
    tasks.runAll();
    EXPECT_GT(model->rowCount(), 1);
    EXPECT_LT(model->rowCount(), 40);
    for (const QString& f : familiesOf(*model))
        EXPECT_TRUE(f.contains("roboto", Qt::CaseInsensitive)) << f.toStdString();
    // The search is emptied before the switch goes off, so the three rows expected below are the
    // whole library and not a search result.
    model->setSearchQuery(QString());
    tasks.runAll();

    model->setGoogleFontsEnabled(false);
    tasks.runAll();
    EXPECT_EQ(model->filterMode(), 0);
    EXPECT_EQ(model->googleCount(), 0);  // also after the counts were recomputed
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_TRUE(model->googleRowsSnapshot().isEmpty());
    // Switched off, nothing loads the catalogue again.
    model->reloadGoogleFonts();
    model->loadGoogleFontsCatalog();
    EXPECT_FALSE(model->isLoadingGoogleCatalog());

    model->setGoogleFontsEnabled(true);
    // Checked before the queued load runs. -1 means not yet known, as distinct from the 0 reported
    // while Google Fonts are switched off.
    EXPECT_EQ(model->googleCount(), -1) << "unknown until the catalogue loads";
    tasks.runAll();
    EXPECT_EQ(model->googleCount(), catalogueFamilies);
}

TEST_F(GoogleModelTest, TheSettingsSwitchStoresTheChoiceAndLeavesTheGoogleView)
{
    addFamilies(3);
    auto model = makeModel();
    load(*model);
    model->setFilterMode(3);
    tasks.runAll();
    ASSERT_GT(model->rowCount(), 3);

    // Declared after the model it is given, so it is destroyed first and does not outlive it.
    FontSettingsController settings{Kernova::Test::processSettingsServices()};
    settings.setCatalogModel(model.get());
    EXPECT_TRUE(settings.enableGoogleFonts());
    QSignalSpy changed(&settings, &FontSettingsController::enableGoogleFontsChanged);

    // One call has to reach the controller's own signal and message, the stored settings and the
    // model. The rows and counts settle in queued work, hence the run before the checks.
    settings.setEnableGoogleFonts(false);
    tasks.runAll();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(settings.toastMessage(), "Google Fonts catalog disabled (100% Offline mode)");
    EXPECT_FALSE(model->isGoogleFontsEnabled());
    EXPECT_FALSE(model->googleFontsEnabled());  // what the specimen provider reads
    EXPECT_EQ(model->filterMode(), 0);
    EXPECT_EQ(model->googleCount(), 0);
    EXPECT_EQ(model->rowCount(), 3);
    // Stored: a model made later starts switched off.
    EXPECT_FALSE(QSettings("Kernova", "Kernova").value("General/EnableGoogleFonts", true).toBool());
    // The read above falls back to true, so its false can only be a stored value. This second
    // model has had no settings controller attached and must pick the choice up by itself.
    EXPECT_FALSE(makeModel()->isGoogleFontsEnabled());

    settings.setEnableGoogleFonts(false);  // no change, no signal
    EXPECT_EQ(changed.count(), 1);
    settings.setEnableGoogleFonts(true);
    tasks.runAll();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(settings.toastMessage(), "Google Fonts catalog enabled");
    EXPECT_TRUE(model->isGoogleFontsEnabled());
    EXPECT_GT(model->googleCount(), 0);
}

TEST_F(GoogleModelTest, SuccessfulOnlineCheckReloadsTheNewList)
{
    // 3000 families, so that the row count tells the fetched list from the 1916 families shown
    // before it. They come to about 120 kB.
    QByteArray list;
    for (int i = 0; i < 3000; ++i)
        list += (i ? "," : "") + QByteArray(R"({"family":"Fam )") + QByteArray::number(i) + R"(","fonts":{"400":{}}})";
    Route r;
    r.body = R"({"familyMetadataList":[)" + list + "]}";
    // A precondition of the test's own data: the reply has to exceed the minimum size, and a
    // failure here points at the list built above and not at the online check.
    ASSERT_GT(r.body.size(), Google::kMinimumMetadataBytes);
    server->route("/meta/metadata/fonts", r);

    auto model = makeModel();
    load(*model);
    model->setFilterMode(3);
    tasks.runAll();
    ASSERT_EQ(model->rowCount(), 1916);
    model->syncGoogleFontsOnline();
    // Both halves matter: the row count shows that the new list reached the view, and the flag
    // that its load has ended.
    ASSERT_TRUE(pumpUntil([&] { return model->rowCount() == 3000 && !model->isLoadingGoogleCatalog(); }))
        << model->rowCount();
    EXPECT_TRUE(familiesOf(*model).contains("Fam 2999"));
    // One request in all, so the reload after the check used the list already fetched and did not
    // ask the server again.
    EXPECT_EQ(server->requestCount("/meta/metadata/fonts"), 1);
}

TEST_F(GoogleModelTest, DownloadMarksOnlyTheStyleItFetched)
{
    // Each case: the style reported and which styles (and the row) then count as downloaded.
    struct Case {
        const char* style;
        QStringList downloaded;
        bool rowDownloaded;
    };
    const Case cases[] = {
        {"", {"Regular"}, true},   // the row's own style
        {"Bold", {"Bold"}, false},  // Bold never makes Regular downloaded
        {"bold", {"Bold"}, false},
        {"Light", {}, false},  // a style the row does not have
    };
    // Each case gets a new model, so marks left by one style cannot satisfy the next.
    for (const Case& c : cases) {
        auto model = makeModel();
        holdAndShow(*model, {googleRow("Alpha"), googleRow("Beta")});
        const QString path = "/cache/Alpha-file.ttf";
        // With row -1 the family name alone finds the row, and "alpha" has to match "Alpha". The
        // call posts its work, so the events are delivered before the lists are read.
        model->postGoogleFontDownloaded("alpha", -1, path, c.style);
        QCoreApplication::processEvents();
        // The held and the shown lists are separate, and both must carry the mark; otherwise it
        // would be lost when the view is built again from the held rows.
        for (const QList<FontItem>& list : {model->googleRowsSnapshot(), FontCatalogModelTestAccess::rows(*model)}) {
            const FontItem& alpha = rowOf(list, "Alpha");
            EXPECT_EQ(downloadedStyles(alpha), c.downloaded) << c.style;
            EXPECT_EQ(alpha.isDownloaded, c.rowDownloaded) << c.style;
            // For "Bold" the row must not take the path, since the file is not the row's own
            // style; for the empty style it must.
            EXPECT_EQ(alpha.localPath == path, c.rowDownloaded) << c.style;
            for (const FontStyleItem& s : alpha.styles)
                EXPECT_EQ(s.filePath == path, c.downloaded.contains(s.styleName)) << c.style;
            EXPECT_TRUE(downloadedStyles(rowOf(list, "Beta")).isEmpty()) << c.style;
        }
    }
}

TEST_F(GoogleModelTest, InspectionDownloadFindsItsRowByFamily)
{
    serve("Alpha", "Regular");
    auto model = makeModel();
    holdAndShow(*model, {googleRow("Alpha"), googleRow("Beta")});
    QSignalSpy finished(model.get(), &FontCatalogModel::downloadFinished);
    QSignalSpy toasts(model.get(), &FontCatalogModel::fontDownloadedToast);
    // Alpha is row 0 now and row 1 after the reversal below, so a result written back by row
    // number would mark Beta.
    model->downloadFontForInspection(0);
    // The view changes order while the file is on its way.
    FontCatalogModelTestAccess::reverseRows(*model);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(finished.at(0).at(0).toString(), "Alpha");
    EXPECT_TRUE(finished.at(0).at(1).toBool());
    // The toast is waited for separately, as it need not have come by the time the finished signal
    // does.
    ASSERT_TRUE(pumpUntil([&] { return toasts.count() >= 1; }));
    EXPECT_EQ(toasts.at(0).at(0).toString(), "Downloaded Alpha successfully");

    const QList<FontItem> shown = FontCatalogModelTestAccess::rows(*model);
    ASSERT_EQ(shown.at(1).family, "Alpha");
    EXPECT_TRUE(model->data(model->index(1), FontCatalogModel::IsDownloadedRole).toBool());
    EXPECT_FALSE(model->data(model->index(0), FontCatalogModel::IsDownloadedRole).toBool());
    // After the download the same role gives the cached file and no longer the remote address, so
    // a view reading it needs no change.
    const QString local = model->data(model->index(1), FontCatalogModel::FilePathRole).toString();
    EXPECT_TRUE(local.startsWith(Google::cacheDirectory())) << local.toStdString();
    EXPECT_TRUE(QFileInfo(local).isFile());
    EXPECT_EQ(downloadedStyles(shown.at(1)), QStringList{"Regular"});
    EXPECT_EQ(downloadedStyles(rowOf(model->googleRowsSnapshot(), "Alpha")), QStringList{"Regular"});
    // Inspecting a family fetches the row's own style; Bold is left until it is asked for.
    EXPECT_EQ(server->requestCount(rawTarget("ofl/alpha/Alpha-Bold.ttf")), 0);
}

TEST_F(GoogleModelTest, FailedInspectionDownloadReportsAndLeavesTheRow)
{
    // Gamma has no route yet, so the server cannot supply its file.
    auto model = makeModel();
    holdAndShow(*model, {googleRow("Gamma")});
    QSignalSpy failed(model.get(), &FontCatalogModel::fontDownloadFailed);
    QSignalSpy finished(model.get(), &FontCatalogModel::downloadFinished);
    model->downloadFontForInspection(0);
    ASSERT_TRUE(pumpUntil([&] { return finished.count() >= 1; }));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(1).toString(), "Gamma");
    // downloadFinished is sent on failure too, with false as its second argument, so one wait
    // serves both outcomes.
    EXPECT_FALSE(finished.at(0).at(1).toBool());
    EXPECT_FALSE(model->isDownloadingFont());
    EXPECT_FALSE(model->data(model->index(0), FontCatalogModel::IsDownloadedRole).toBool());

    // A retry by family name in other letter case tries again and succeeds.
    serve("Gamma", "Regular");
    // Without this the signal of the failed attempt would end the wait below at once.
    finished.clear();
    model->retryDownloadFont(-1, "GAMMA");
    ASSERT_TRUE(pumpUntil([&] { return finished.count() >= 1; }));
    EXPECT_TRUE(finished.at(0).at(1).toBool());
    EXPECT_TRUE(model->data(model->index(0), FontCatalogModel::IsDownloadedRole).toBool());
}

TEST_F(GoogleModelTest, OfflineBatchMarksOnlyWhatItFetched)
{
    serve("Alpha", "Regular");
    auto model = makeModel();
    holdAndShow(*model, {googleRow("Alpha"), googleRow("Beta")});
    QSignalSpy toasts(model.get(), &FontCatalogModel::fontDownloadedToast);
    model->startBatchGoogleFontsDownload();
    EXPECT_TRUE(model->isBatchDownloadingGoogle());
    // The single toast checked below shows that this call did not start a second batch.
    model->startBatchGoogleFontsDownload();  // ignored while running
    ASSERT_TRUE(pumpUntil([&] { return !model->isBatchDownloadingGoogle(); }));
    ASSERT_EQ(toasts.count(), 1);
    EXPECT_EQ(toasts.at(0).at(0).toString(), "Offline sync completed: 1 of 2 Google Fonts downloaded.");
    // Beta failed but still counts as handled: the position reaches 2 of 2 while the message says
    // 1 of 2 downloaded.
    EXPECT_EQ(model->batchDownloadGoogleCurrent(), 2);
    EXPECT_EQ(model->batchDownloadGoogleTotal(), 2);
    EXPECT_TRUE(model->batchDownloadGoogleStatusText().isEmpty());

    const QList<FontItem> held = model->googleRowsSnapshot();
    EXPECT_TRUE(rowOf(held, "Alpha").isDownloaded);
    EXPECT_EQ(downloadedStyles(rowOf(held, "Alpha")), QStringList{"Regular"});
    EXPECT_FALSE(rowOf(held, "Beta").isDownloaded);
    EXPECT_TRUE(downloadedStyles(rowOf(held, "Beta")).isEmpty());

    // Only Beta is fetched by the next batch; once it arrives, every held row
    // is downloaded and a third batch says so.
    serve("Beta", "Regular");
    toasts.clear();
    // Alpha was requested by the first batch, so the counters start again before checking that the
    // second one leaves it alone.
    server->resetCounters();
    model->startBatchGoogleFontsDownload();
    ASSERT_TRUE(pumpUntil([&] { return !model->isBatchDownloadingGoogle(); }));
    ASSERT_EQ(toasts.count(), 1);
    EXPECT_EQ(toasts.at(0).at(0).toString(), "Offline sync completed: 1 of 1 Google Fonts downloaded.");
    EXPECT_EQ(server->requestCount(rawTarget("ofl/alpha/Alpha-Regular.ttf")), 0);
    toasts.clear();
    model->startBatchGoogleFontsDownload();
    ASSERT_TRUE(pumpUntil([&] { return !model->isBatchDownloadingGoogle(); }));
    ASSERT_EQ(toasts.count(), 1);
    EXPECT_EQ(toasts.at(0).at(0).toString(), "All Google Fonts are already cached locally.");
    EXPECT_TRUE(toasts.at(0).at(1).toBool());
}

TEST_F(GoogleModelTest, CancelWhileIdleChangesNothing)
{
    auto model = makeModel();
    QSignalSpy progress(model.get(), &FontCatalogModel::batchDownloadGoogleProgressChanged);
    // With no batch running, no end would follow to clear a "cancelling" text, so none may be set.
    model->cancelBatchGoogleFontsDownload();
    EXPECT_TRUE(model->batchDownloadGoogleStatusText().isEmpty());
    EXPECT_EQ(progress.count(), 0);
}

TEST_F(GoogleModelTest, LocalFamilyOfTheSameNameKeepsItsFiles)
{
    auto model = makeModel();
    FontItem local;
    local.family = "Alpha";
    local.subfamily = "Regular";
    local.filePath = "/fonts/alpha.ttf";
    FontStyleItem style;
    style.styleName = "Regular";
    style.filePath = local.filePath;
    local.styles = {style};
    // The held and shown lists differ here, a Google Alpha behind a local one, so holdAndShow()
    // does not fit.
    FontCatalogModelTestAccess::setGoogleRows(*model, {googleRow("Alpha")});
    model->rebuildGoogleIndexes();
    FontCatalogModelTestAccess::setRows(*model, {local});
    model->postGoogleFontDownloaded("Alpha", -1, "/cache/Alpha-Regular.ttf");
    // The second route, by shown row. Row 0 is the local family, so neither the matching name nor
    // the row number may lead to its files being replaced.
    model->postGoogleFontDownloadedRow(0, "/cache/Alpha-Regular.ttf");
    QCoreApplication::processEvents();
    const FontItem shown = FontCatalogModelTestAccess::rows(*model).at(0);
    EXPECT_EQ(shown.filePath, "/fonts/alpha.ttf");
    EXPECT_TRUE(shown.localPath.isEmpty());
    EXPECT_EQ(shown.styles.at(0).filePath, "/fonts/alpha.ttf");
    EXPECT_TRUE(model->googleRowsSnapshot().at(0).isDownloaded);  // the catalogue's own row is marked
}
