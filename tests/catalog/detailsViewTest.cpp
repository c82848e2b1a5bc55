// The family detail view over a catalogue of real fonts from the system's
// font folders, with the real catalogue model and specimen provider: the
// waterfall, the style cards, copying a glyph, skin-tone swatches and small
// capitals drawn by the provider. Colour specimens are drawn by the built
// program, never by a copy of this test. Screenshots go to the build folder
// in the light and the dark theme.
#include "activation/FontActivator.h"
#include "app/AppServices.h"
#include "app/SpecimenRulesForViews.h"
#include "app/Theme.h"
#include "catalog/FontCatalogModel.h"
#include "catalog/organisation/FontLicenseStore.h"
#include "db/FontDatabase.h"
#include "fontfile/FontFileParser.h"
#include "library/WindowsFontProtection.h"
#include "library/organisation/CollectionStore.h"
#include "render/ColorSpecimen.h"
#include "render/FontColorImageProvider.h"
#include "render/SpecimenDatabase.h"
#include "render/SpecimenRenderCall.h"
#include "settings/FontSettingsController.h"
#include "tests/catalog/CatalogTestSupport.h"
#include "tests/render/TestSpecimenEngines.h"
#include "tests/settings/SettingsTestServices.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestLimits.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include "tests/support/SettledGrab.h"
#include "tests/support/WaitFor.h"
#include <QThreadPool>
#include <gtest/gtest.h>

#include <filesystem>

using Kernova::Test::testSpecimenEngines;

namespace fs = std::filesystem;

namespace {

// The first folder has a second use: the suite setup and SetUp both test for it to decide whether
// the suite can run. Keep DejaVu first when adding folders.
const char* const kFolders[]
    = { "/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/noto", "/usr/share/fonts/opentype/ebgaramond" };

// Every .ttf and .otf file of the folders, through the real parser.
bool storeFonts(Kernova::FontDatabase& db)
{
    // Entries are gathered first and written in a single batch. Finding no readable font counts as
    // failure, just as a failed write does.
    std::vector<Kernova::CachedFontEntry> entries;
    for (const char* folder : kFolders) {
        // With an error code passed in, a folder that is not there gives an end iterator instead
        // of an exception, so the loop simply runs zero times. That is how the optional folders
        // may be absent.
        std::error_code ec;
        for (const auto& file : fs::directory_iterator(folder, ec)) {
            const auto ext = file.path().extension();
            if (ext != ".ttf" && ext != ".otf")
                continue;
            // A fresh entry for each file, because the parser fills e.info in place and the entry
            // is moved into the list afterwards.
            Kernova::CachedFontEntry e;
            if (!Kernova::parseFontFile(file.path().string(), e.info))
                continue;
            e.fileSize = static_cast<int64_t>(file.file_size(ec));
            e.lastWriteTime = 1;
            entries.push_back(std::move(e));
        }
    }
    return !entries.empty() && db.putBatch(entries);
}

// The detail view with a way to switch the theme from the test, and the
// main window's members its cards reach.
const char* const kHost = R"(
import QtQuick
import Kernova
import ".."
FamilyDetailModal {
    function useTheme(mode) { Theme.setPreset(mode) }
    QtObject {
        id: rootWindow
        property bool isWordWrap: false
        property string customSpecimenBgColor: ""
        property string customSpecimenTextColor: ""
        function showStatusToast(message, icon, colour) {}
        function openPrintStudio(mode, row) {}
        function openFontLicense(row, family, path, rawLicense) {}
        function openFontNotes(row, family, path) {}
    }
}
)";

// Items of the visual tree (delegates included) with that object name.
void collectItems(QQuickItem* item, const QString& name, QList<QQuickItem*>& out)
{
    // isVisible() also takes hidden parents into account, and the width test drops items that have
    // not been laid out yet. An item that fails the test still has its children searched.
    if (item->objectName() == name && item->isVisible() && item->width() > 0)
        out << item;
    // Walks childItems() and not the QObject children, since delegates made by a view are reached
    // reliably only through their visual parent.
    for (QQuickItem* child : item->childItems())
        collectItems(child, name, out);
}

// Results come depth first, a parent before its children, so first() on the list is the first
// match in tree order.
QList<QQuickItem*> visibleItems(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> out;
    collectItems(root, name, out);
    return out;
}

// One catalogue, model, provider and view for every test of the suite: the
// view is opened again for each family, as the program does.
class DetailViewTest : public ::testing::Test {
protected:
    // Builds everything once, in dependency order: database, model, services on the engine, image
    // provider, then the QML that uses them. Each early return leaves ready false, and SetUp turns
    // that into a skip without DejaVu or a failure otherwise.
    static void SetUpTestSuite()
    {
        if (!fs::exists(kFolders[0]))
            return;
        dir = Kernova::Test::makeTempDir("detail-view");
        db = new Kernova::FontDatabase(dir);
        if (!db->initialize() || !storeFonts(*db))
            return;
        // The model works on the same database object, so the teardown deletes the model first.
        model = new FontCatalogModel(Kernova::Test::withProcessDetailCaches(
            catalogServicesFor(db, FontActivator::getInstance(), CollectionStore::instance(),
                               WindowsFontProtection::instance())));
        view = new QQuickView;
        // What the shell gives every engine besides the catalogue.
        theme = new Theme;
        specimenRules = new SpecimenRulesForViews;
        licences = new FontLicenseStore;
        settings = new FontSettingsController(Kernova::Test::processSettingsServices());
        AppServices::Members members;
        members.catalogModel = model;
        members.settingsCtrl = settings;
        members.specimenRules = specimenRules;
        members.theme = theme;
        members.licences = licences;
        // Has to run before the component below is created, because the bindings of the view are
        // evaluated during creation and already reach for these services.
        AppServices::install(*view->engine(), members);
        // The renderer child would otherwise be this test itself, run again.
        const QString program = QString::fromLocal8Bit(KERNOVA_PROGRAM);
        // An empty program path ends the setup with ready still false, so the tests fail instead
        // of drawing colour glyphs by some other way.
        if (program.isEmpty())
            return;
        Kernova::setColorRendererProgram(program);
        auto* provider = new FontColorImageProvider(model, &SpecimenDatabase::instance(),
                                                    Kernova::specimenRenderer(testSpecimenEngines()));
        view->engine()->addImageProvider(QStringLiteral("fontspecimen"), provider);
        provider->stopWith(*view->engine());
        // Collects QML warnings for TearDown to judge. Those raised during the suite setup are
        // dropped, since SetUp clears the list before each test.
        QObject::connect(view->engine(), &QQmlEngine::warnings, [](const QList<QQmlError>& list) {
            for (const QQmlError& e : list)
                warnings << e.toString();
        });
        view->resize(1400, 900);
        QQmlComponent component(view->engine());
        // The address is only a base for relative imports: the ".." in kHost resolves to
        // qrc:/Kernova/Views/ from it. The QML text itself comes from kHost.
        component.setData(kHost, QUrl(QStringLiteral("qrc:/Kernova/Views/Views/DetailViewTestHost.qml")));
        // create() gives null when the QML does not compile, and the cast also gives null when the
        // root is no item. The caller owns the object, so the teardown deletes it.
        root = qobject_cast<QQuickItem*>(component.create());
        if (!root) {
            qWarning("%s", qPrintable(component.errorString()));
            return;
        }
        // Sets the visual parent only. Without it the item would exist but not be drawn in the
        // window.
        root->setParentItem(view->contentItem());
        root->setSize(QSizeF(1400, 900));
        view->show();
        // Grabs and mouse clicks need a window that is really on screen, so a window that is never
        // exposed ends the setup here.
        if (!QTest::qWaitForWindowExposed(view))
            return;
        // Loading goes on after the call returns, and the rows can be looked up once isLoading()
        // turns false.
        model->loadFromDatabase();
        ASSERT_TRUE(Kernova::Test::waitFor([&] { return !model->isLoading(); }, 10000));
        ready = true;
    }

    // Order matters: the root item goes while its engine still lives, then the view with its
    // engine, then the services. After an early return the pointers not yet set are null, and
    // deleting null does nothing.
    static void TearDownTestSuite()
    {
        delete root;
        delete view;
        delete licences;
        delete specimenRules;
        delete theme;
        delete settings;
        // No event loop runs here any more, so objects waiting on deleteLater() are destroyed by
        // hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Jobs still in the pool may be using the model or the database, so both are deleted only
        // after the pool is idle.
        QThreadPool::globalInstance()->waitForDone();
        delete model;
        delete db;
    }

    void SetUp() override
    {
        // Comes before the check of ready: without the fonts the suite setup returned early, and
        // the tests should be skipped, not failed.
        if (!fs::exists(kFolders[0]))
            GTEST_SKIP() << "no DejaVu fonts on this machine";
        ASSERT_TRUE(ready) << "the view could not be set up";
        warnings.clear();
    }

    // A QML warning raised while a test runs fails that test, even when all its own checks passed.
    void TearDown() override { EXPECT_TRUE(warnings.isEmpty()) << qPrintable(warnings.join(QLatin1Char('\n'))); }

    // Shows a family on one tab. As the tests use them, 0 is the styles, 1 the waterfall, 2 the
    // type tester, 3 the glyphs and 4 the font details. If the test before left the same family
    // open, the wait passes at once, so tests wait for the tab's content themselves.
    void open(const QString& family, int tab)
    {
        const int row = model->findFontByFamily(family);
        ASSERT_GE(row, 0) << qPrintable(family);
        // QML functions without typed parameters take QVariant, so each argument has to be passed
        // as one for the call to match.
        QMetaObject::invokeMethod(root, "openForFont", Q_ARG(QVariant, row), Q_ARG(QVariant, tab));
        ASSERT_TRUE(Kernova::Test::waitFor([&] { return root->property("familyName").toString() == family; }, 5000))
            << "root->property('familyName').toString()";
    }

    // Prefers an item that is visible now and otherwise falls back to the object tree, which also
    // finds hidden ones such as a picture not shown yet. The result can be null, so callers check
    // it.
    QQuickItem* child(const QString& name)
    {
        const QList<QQuickItem*> found = visibleItems(root, name);
        return found.isEmpty() ? root->findChild<QQuickItem*>(name) : found.first();
    }

    void clickOn(QQuickItem* item)
    {
        // The scene of the view and its window share one coordinate system, so the mapped centre
        // can be handed to the mouse event as it is.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(view, Qt::LeftButton, {}, centre.toPoint());
    }

    // The window in both themes, kept for the reader.
    void screenshots(const QString& name)
    {
        const QString shots = QString::fromLocal8Bit(KERNOVA_SCREENSHOT_DIR);
        QDir().mkpath(shots);
        // For the name "styles" this writes detail-styles-light.png and detail-styles-dark.png.
        // The view is shared, so the light theme is put back afterwards for the steps and tests
        // that follow.
        for (const char* mode : { "light", "dark" }) {
            QMetaObject::invokeMethod(root, "useTheme", Q_ARG(QVariant, QString::fromLatin1(mode)));
            const QImage image = Kernova::Test::settledGrab(view);
            ASSERT_FALSE(image.isNull());
            const QString file = shots + QStringLiteral("/detail-") + name + QLatin1Char('-') + QLatin1String(mode)
                + QStringLiteral(".png");
            EXPECT_TRUE(image.save(file)) << qPrintable(file);
        }
        QMetaObject::invokeMethod(root, "useTheme", Q_ARG(QVariant, QStringLiteral("light")));
    }

    // Shared by the whole suite. They are plain pointers because the order of destruction is
    // spelled out in TearDownTestSuite.
    static inline fs::path dir;
    static inline Kernova::FontDatabase* db = nullptr;
    static inline FontCatalogModel* model = nullptr;
    static inline QQuickView* view = nullptr;
    static inline Theme* theme = nullptr;
    static inline FontSettingsController* settings = nullptr;
    static inline SpecimenRulesForViews* specimenRules = nullptr;
    static inline FontLicenseStore* licences = nullptr;
    static inline QQuickItem* root = nullptr;
    static inline QStringList warnings;
    static inline bool ready = false;
};

TEST_F(DetailViewTest, WaterfallAndStyleCards)
{
    open(QStringLiteral("DejaVu Sans"), 1);
    ASSERT_TRUE(
        Kernova::Test::waitFor([&] { return visibleItems(root, QStringLiteral("waterfallRow")).size() == 8; }, 5000))
        << "visibleItems(root, QStringLiteral('waterfallRow')).size()";
    screenshots(QStringLiteral("waterfall"));

    // The family stays the same and only the tab changes, so the row the view already holds is
    // passed back to it.
    QMetaObject::invokeMethod(root, "openForFont", Q_ARG(QVariant, root->property("fontRow")), Q_ARG(QVariant, 0));
    const int styles = root->property("stylesList").toList().size();
    EXPECT_GE(styles, 2) << "DejaVu Sans comes in several styles";
    auto* list = child(QStringLiteral("stylesList"));
    ASSERT_TRUE(list);
    // The list has to show as many cards as the view has styles. The number is taken from the
    // view, so other versions of the font package pass too.
    ASSERT_TRUE(Kernova::Test::waitFor([&] { return list->property("count").toInt() == styles; }, 5000))
        << "list->property('count').toInt()";
    screenshots(QStringLiteral("styles"));
}

TEST_F(DetailViewTest, FontDetailsTabReadsTheFile)
{
    open(QStringLiteral("DejaVu Sans"), 4);
    // Read straight after open(), with no further wait: the details have to be there by the time
    // the view names the family.
    const QVariantMap details = root->property("comprehensiveDetails").toMap();
    EXPECT_EQ(details.value("unitsPerEm").toInt(), 2048);
    EXPECT_FALSE(details.value("embeddingPermission").toString().isEmpty());
    EXPECT_FALSE(root->property("detailedFeatures").toList().isEmpty());
    screenshots(QStringLiteral("details"));
}

TEST_F(DetailViewTest, ClickingAGlyphCopiesIt)
{
    open(QStringLiteral("DejaVu Sans"), 3);
    QList<QQuickItem*> cells;
    // The lambda assigns cells on each try, so the list is already filled when the wait succeeds.
    ASSERT_TRUE(Kernova::Test::waitFor(
        [&] { return !(cells = visibleItems(root, QStringLiteral("glyphCell"))).isEmpty(); }, 20000));
    // The studio opens on the largest category; the capitals are opened too.
    QQuickItem* studio = child(QStringLiteral("glyphStudio"));
    ASSERT_TRUE(studio);
    ASSERT_TRUE(QMetaObject::invokeMethod(studio, "setExpanded", Q_ARG(QVariant, QStringLiteral("Uppercase Letters")),
                                          Q_ARG(QVariant, true)));
    ASSERT_TRUE(Kernova::Test::waitFor(
        [&] {
            // The cells are collected anew, since opening a category changes which delegates exist
            // and the pointers from the first wait may be stale.
            cells = visibleItems(root, QStringLiteral("glyphCell"));
            return std::any_of(cells.begin(), cells.end(), [](QQuickItem* c) {
                return c->property("glyphChar").toString() == QLatin1String("A");
            });
        },
        20000));
    QQuickItem* first = cells.first();
    for (QQuickItem* c : cells)
        if (c->property("glyphChar").toString() == QLatin1String("A"))
            first = c;
    // Confirms the choice before the click, because first started out as an arbitrary cell.
    ASSERT_EQ(first->property("glyphChar").toString(), QStringLiteral("A"));
    clickOn(first);
    ASSERT_TRUE(Kernova::Test::waitFor(
        [&] { return root->property("lastToast").toString() == QStringLiteral("Copied 'A' (U+0041)"); }, 5000))
        << "root->property('lastToast').toString()";
    screenshots(QStringLiteral("glyphs"));
}

TEST_F(DetailViewTest, SmallCapitalsChangeTheTypeTester)
{
    // The EB Garamond folder is optional, unlike DejaVu, so only this test is skipped when it is
    // missing.
    if (model->findFontByFamily(QStringLiteral("EB Garamond")) < 0)
        GTEST_SKIP() << "EB Garamond is not installed";
    open(QStringLiteral("EB Garamond"), 2);
    root->setProperty("editorText", QStringLiteral("Hamburgefonstiv Quartz"));
    auto* raster = child(QStringLiteral("testerRaster"));
    ASSERT_TRUE(raster);
    QStringList tags;
    // The feature list can arrive after the family name, hence a wait of its own that also leaves
    // the tags behind for the checks below.
    ASSERT_TRUE(Kernova::Test::waitFor(
        [&] { return !(tags = root->property("supportedTags").toStringList()).isEmpty(); }, 5000));
    ASSERT_TRUE(tags.contains(QStringLiteral("smcp")));
    ASSERT_TRUE(tags.contains(QStringLiteral("kern")));

    // Both pictures come from the provider: the default set plus kerning, then
    // the default set plus small capitals.
    const auto rasterPicture = [&](QImage& picture) {
        // Status 1 is Image.Ready in QML. An item that is ready but hidden would leave some other
        // part of the window in the cut-out.
        ASSERT_TRUE(Kernova::Test::waitFor(
            [&] { return raster->isVisible() && raster->property("status").toInt() == 1; }, 40000))
            << qPrintable(raster->property("source").toString()) << " status " << raster->property("status").toInt()
            << " visible " << raster->isVisible();
        const QPointF topLeft = raster->mapToScene(QPointF(0, 0));
        // Cuts the item's rectangle out of a grab of the whole window, so the comparison sees what
        // was really drawn there.
        picture = view->grabWindow().copy(QRectF(topLeft, raster->size()).toRect());
    };
    QMetaObject::invokeMethod(root, "toggleFeature", Q_ARG(QVariant, QStringLiteral("kern")));
    QImage plain;
    rasterPicture(plain);
    screenshots(QStringLiteral("tester"));
    // A second toggle takes kerning out again, so the next picture has small capitals and not both
    // features.
    QMetaObject::invokeMethod(root, "toggleFeature", Q_ARG(QVariant, QStringLiteral("kern")));
    QMetaObject::invokeMethod(root, "toggleFeature", Q_ARG(QVariant, QStringLiteral("smcp")));
    // The source is checked first, because the status may still say Ready for the picture before
    // it.
    ASSERT_TRUE(Kernova::Test::waitFor(
        [&] { return raster->property("source").toString().contains(QLatin1String("smcp")); }, 5000));
    QImage smallCaps;
    rasterPicture(smallCaps);
    // A null image differs from a real one, so without these two checks a failed grab would pass
    // as a change of the drawing.
    ASSERT_FALSE(plain.isNull());
    ASSERT_FALSE(smallCaps.isNull());
    EXPECT_NE(plain, smallCaps) << "the small capitals are drawn";
    smallCaps.save(QString::fromLocal8Bit(KERNOVA_SCREENSHOT_DIR) + QStringLiteral("/detail-tester-smcp.png"));
}

TEST_F(DetailViewTest, EmojiFontShowsSkinTones)
{
    if (model->findFontByFamily(QStringLiteral("Noto Color Emoji")) < 0)
        GTEST_SKIP() << "no colour emoji font";
    open(QStringLiteral("Noto Color Emoji"), 3);
    auto* studio = child(QStringLiteral("glyphStudio"));
    ASSERT_TRUE(studio);
    // The search is started only after the categories have arrived.
    ASSERT_TRUE(Kernova::Test::waitFor([&] { return !studio->property("categories").toList().isEmpty(); }, 20000));
    QMetaObject::invokeMethod(studio, "runSearch", Q_ARG(QVariant, QStringLiteral("waving hand")));
    QList<QQuickItem*> cells;
    ASSERT_TRUE(Kernova::Test::waitFor(
        [&] { return !(cells = visibleItems(root, QStringLiteral("glyphCell"))).isEmpty(); }, 10000));
    // The cells show the font's own colour pictures, drawn by the renderer
    // program.
    QQuickItem* picture = nullptr;
    // Finds the cell's picture by its exact class name among the direct children, as the cell
    // gives it no name used here. If the cell's structure changes, the assertion below reports it.
    for (QQuickItem* item : cells.first()->childItems())
        if (qstrcmp(item->metaObject()->className(), "QQuickImage") == 0)
            picture = item;
    ASSERT_TRUE(picture);
    // Status 2 is Image.Loading. Waiting for its end, and not for Ready, lets a failed load stop
    // the wait early; the next check then reports the source.
    ASSERT_TRUE(Kernova::Test::waitFor([&] { return picture->property("status").toInt() != 2; },
                                       Kernova::Test::Limits::kAnswerMs))
        << "still loading " << qPrintable(picture->property("source").toString());
    EXPECT_EQ(picture->property("status").toInt(), 1) << qPrintable(picture->property("source").toString());
    // The swatches appear in answer to this click, so their number can only be checked afterwards.
    clickOn(cells.first());
    ASSERT_TRUE(
        Kernova::Test::waitFor([&] { return visibleItems(root, QStringLiteral("skinToneSwatch")).size() == 6; }, 5000))
        << "visibleItems(root, QStringLiteral('skinToneSwatch')).size()";
    screenshots(QStringLiteral("emoji"));
}

} // namespace
