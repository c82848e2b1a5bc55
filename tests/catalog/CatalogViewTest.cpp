// The main window's grid of font cards over a catalogue of real fonts.
#include "activation/FontActivator.h"
#include "app/AppServices.h"
#include "app/SpecimenRulesForViews.h"
#include "app/Theme.h"
#include "catalog/FontCatalogModel.h"
#include "catalog/filter/FilterState.h"
#include "catalog/organisation/FontLicenseStore.h"
#include "library/WindowsFontProtection.h"
#include "library/organisation/CollectionStore.h"
#include "settings/FontSettingsController.h"
#include "tests/settings/SettingsTestServices.h"
#include "tests/catalog/CatalogTestSupport.h"
#include "tests/catalog/DejaVuCatalogue.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

// The family names the cards on screen show, found through the visual tree
// (a view's delegates are not QObject children of its content item).
void collectNames(QQuickItem* item, QStringList& texts)
{
    if (!item->isVisible())
        return;
    if (item->objectName() == QLatin1String("familyNameText")) {
        const QString t = item->property("text").toString();
        if (!t.isEmpty())
            texts << t;
    }
    for (QQuickItem* child : item->childItems())
        collectNames(child, texts);
}

// The grid with the main window's members it reads.
// What the shell gives every engine besides the catalogue.
struct ShellForViews {
    Theme theme;
    SpecimenRulesForViews specimenRules;
    FontLicenseStore licences;
    FontSettingsController settings{Kernova::Test::processSettingsServices()};

    void install(QQmlEngine& engine, FontCatalogModel& model)
    {
        AppServices::Members members;
        members.catalogModel = &model;
        members.settingsCtrl = &settings;
        members.specimenRules = &specimenRules;
        members.theme = &theme;
        members.licences = &licences;
        AppServices::install(engine, members);
    }
};

const char* const kGridHost = R"(
import QtQuick
FontGridView {
    win: rootWindow
    QtObject {
        id: rootWindow
        property bool isWordWrap: false
        property string globalCasing: "none"
        property int previewAlignment: 0
        property bool anyModalOpen: false
        property string customSpecimenBgColor: ""
        property string customSpecimenTextColor: ""
        function isKeyboardInputActive() { return false }
        function showStatusToast(message, icon, colour) {}
        function openPrintStudio(mode, row) {}
        function openFontLicense(row, family, path, rawLicense) {}
        function openFontNotes(row, family, path) {}
        function openQuickCollectionPicker(trigger, pill) {}
        function openQuickTagPicker(trigger, pill) {}
    }
}
)";

// The family name of every card on screen, empty ones included, with its
// place in the scene.
void collectPlacedCardNames(QQuickItem* item, QList<std::pair<QPointF, QString>>& placed)
{
    if (!item->isVisible())
        return;
    if (item->objectName() == QLatin1String("familyNameText"))
        placed.append({item->mapToScene(QPointF(0, 0)), item->property("text").toString()});
    for (QQuickItem* child : item->childItems())
        collectPlacedCardNames(child, placed);
}

// The names in the order the grid shows them (row by row): a card made for
// a row inserted later comes after the others among the grid's children.
// A card the grid keeps aside for reuse is bound to no row (its index is -1)
// and not drawn.
void collectCardNames(QQuickItem* grid, QStringList& texts)
{
    QList<std::pair<QPointF, QString>> placed;
    const auto content = grid->property("contentItem").value<QQuickItem*>();
    for (QQuickItem* cell : content ? content->childItems() : QList<QQuickItem*>()) {
        const QVariant row = cell->property("index");
        if (!row.isValid() || row.toInt() >= 0)
            collectPlacedCardNames(cell, placed);
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
        return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
    });
    for (const auto& card : placed)
        texts << card.second;
}

QStringList shownTexts(QQuickItem* grid)
{
    QStringList texts;
    if (const auto contentItem = grid->property("contentItem").value<QQuickItem*>())
        collectNames(contentItem, texts);
    return texts;
}

TEST(CatalogView, ListsTheFamiliesOfTheCatalogue)
{
    if (!std::filesystem::exists(Kernova::Test::kDejaVuFolder))
        GTEST_SKIP() << "no DejaVu fonts on this machine";
    const auto dir = Kernova::Test::makeTempDir("catalog-view");
    Kernova::FontDatabase db(dir);
    ASSERT_TRUE(db.initialize());
    const std::vector<std::string> families = Kernova::Test::storeFolderFonts(db, Kernova::Test::kDejaVuFolder);
    ASSERT_GE(families.size(), 2u);

    {
        FontCatalogModel model(
            Kernova::Test::withProcessDetailCaches(catalogServicesFor(
                &db, FontActivator::getInstance(), CollectionStore::instance(), WindowsFontProtection::instance())));
        ShellForViews shell;
        QQuickView view;
        shell.install(*view.engine(), model);
        QStringList warnings;
        QObject::connect(view.engine(), &QQmlEngine::warnings, [&](const QList<QQmlError>& list) {
            for (const QQmlError& e : list)
                warnings << e.toString();
        });
        view.resize(640, 720);
        QQmlComponent host(view.engine());
        host.setData(kGridHost, QUrl(QStringLiteral("qrc:/Kernova/Views/Views/CatalogViewTestHost.qml")));
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(host.create()));
        ASSERT_TRUE(root) << host.errorString().toStdString();
        root->setParentItem(view.contentItem());
        root->setSize(QSizeF(640, 720));
        view.show();
        model.loadFromDatabase();
        ASSERT_TRUE(Kernova::Test::waitFor([&] { return !model.isLoading(); }, 10000));
        auto* list = root->findChild<QQuickItem*>(QStringLiteral("fontGrid"));
        ASSERT_TRUE(list);
        ASSERT_TRUE(Kernova::Test::waitFor([&] { return list->property("count").toInt() == static_cast<int>(families.size()); }, 5000))
            << list->property("count").toInt();
        ASSERT_TRUE(Kernova::Test::waitFor([&] { return shownTexts(list).size() == static_cast<int>(families.size()); }, 5000))
            << shownTexts(list).join(QStringLiteral(", ")).toStdString();
        const QStringList shown = shownTexts(list);
        for (const auto& family : families)
            EXPECT_TRUE(shown.contains(QString::fromStdString(family))) << family;

        const QString shots = QString::fromLocal8Bit(KERNOVA_SCREENSHOT_DIR);
        QDir().mkpath(shots);
        const QImage image = view.grabWindow();
        EXPECT_FALSE(image.isNull());
        image.save(shots + QStringLiteral("/catalog-family-list.png"));
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
        root.reset();
    }
    QThreadPool::globalInstance()->waitForDone();
}

// The grid's cards stay bound to the model while views change under them,
// with Qt's model tester watching every signal: each view shows its own
// rows, whole, and never a nameless card.
TEST(CatalogView, CardsSeeEachViewsOwnRowsWhole)
{
    const std::filesystem::path lato = "/usr/share/fonts/truetype/lato";
    ASSERT_TRUE(std::filesystem::exists(lato) && std::filesystem::exists(Kernova::Test::kDejaVuFolder))
        << "the test command installs fonts-lato and fonts-dejavu";
    const auto dir = Kernova::Test::makeTempDir("catalog-bound-cards");
    // A folder with two of Lato's files; the others stay in the system's folder.
    const std::filesystem::path folder = dir / "Two Lato";
    std::filesystem::create_directories(folder);
    for (const char* file : {"Lato-Regular.ttf", "Lato-Bold.ttf"})
        std::filesystem::copy_file(lato / file, folder / file);
    Kernova::FontDatabase db(dir);
    ASSERT_TRUE(db.initialize());
    ASSERT_FALSE(Kernova::Test::storeFolderFonts(db, Kernova::Test::kDejaVuFolder).empty());
    ASSERT_FALSE(Kernova::Test::storeFolderFonts(db, lato).empty());
    ASSERT_FALSE(Kernova::Test::storeFolderFonts(db, folder).empty());

    {
        FontCatalogModel model(
            Kernova::Test::withProcessDetailCaches(catalogServicesFor(
                &db, FontActivator::getInstance(), CollectionStore::instance(), WindowsFontProtection::instance())));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        ShellForViews shell;
        QQuickView view;
        shell.install(*view.engine(), model);
        QStringList warnings;
        QObject::connect(view.engine(), &QQmlEngine::warnings, [&](const QList<QQmlError>& list) {
            for (const QQmlError& e : list) {
                // This host draws no specimens: it registers no image provider.
                if (!e.toString().contains(QLatin1String("Invalid image provider")))
                    warnings << e.toString();
            }
        });
        view.resize(900, 2000);
        QQmlComponent host(view.engine());
        host.setData(kGridHost, QUrl(QStringLiteral("qrc:/Kernova/Views/Views/CatalogViewTestHost.qml")));
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(host.create()));
        ASSERT_TRUE(root) << host.errorString().toStdString();
        root->setParentItem(view.contentItem());
        root->setSize(QSizeF(900, 2000));
        view.show();
        auto* grid = root->findChild<QQuickItem*>(QStringLiteral("fontGrid"));
        ASSERT_TRUE(grid);

        // The Google catalogue as its loader gives it.
        QList<FontItem> google;
        for (const char* family : {"ABeeZee", "Abel", "Lobster", "Lobster Two"}) {
            FontItem row;
            row.familyId = static_cast<int32_t>(google.size()) + 1;
            row.family = QString::fromLatin1(family);
            row.subfamily = QStringLiteral("Regular");
            row.isGoogle = true;
            row.hydrated = true;
            row.filePath = QStringLiteral("https://fonts.example/%1.ttf").arg(row.family);
            google.append(row);
        }
        FontCatalogModelTestAccess::setGoogleRows(model, google);

        // Waits until the view settles on `expected` (in order), every card named.
        const auto shows = [&](const QStringList& expected, const char* what) {
            QStringList cards;
            const bool settled = Kernova::Test::waitFor(
                [&] {
                    if (model.isLoading() || model.rowCount() != expected.size()
                        || grid->property("count").toInt() != expected.size())
                        return false;
                    cards.clear();
                    collectCardNames(grid, cards);
                    return cards == expected;
                },
                20000);
            EXPECT_TRUE(settled) << what << ": rows " << model.rowCount() << ", cards "
                                 << cards.join(QStringLiteral(" | ")).toStdString();
        };

        model.loadFromDatabase();
        shows({"DejaVu Math TeX Gyre", "DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif", "Lato"}, "the library");

        model.setFilterMode(GoogleView);
        model.setSearchQuery(QStringLiteral("lobster"));
        shows({"Lobster", "Lobster Two"}, "Google, lobster");
        // Another family's licence badge or details asked for by name, as
        // studios do, keeps the view's rows.
        const int looked = model.findFontByFamily(QStringLiteral("ABeeZee"));
        EXPECT_GE(looked, 2);
        shows({"Lobster", "Lobster Two"}, "Google after a look-up");

        model.setSearchQuery(QString());
        model.setFilterMode(ActiveView);
        shows({}, "Active, nothing activated, after Google");
        model.setFilterMode(RecentView);
        shows({}, "Recently Used, nothing used");

        model.setFilterMode(LibraryView);
        model.setFilterClassification(3);
        shows({}, "Script, over unclassified fonts");
        model.setFilterClassification(-1);

        model.setActiveFolderPath(QString::fromStdString(folder.string()));
        shows({"Lato"}, "the folder of two Lato files");
        EXPECT_EQ(model.data(model.index(0), FontCatalogModel::StyleCountRole).toInt(), 2);
        const QVariantList styles = model.getFontDetails(0).value(QStringLiteral("styles")).toList();
        ASSERT_EQ(styles.size(), 2);
        // Each style card reads its own file's licence class.
        for (const QVariant& style : styles)
            EXPECT_EQ(style.toMap().value(QStringLiteral("licenseCategory")).toString(), QStringLiteral("opensource"));
        EXPECT_EQ(model.data(model.index(0), FontCatalogModel::LicenseCategoryRole).toString(), QStringLiteral("opensource"));

        model.setFilterMode(LibraryView);
        shows({"DejaVu Math TeX Gyre", "DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif", "Lato"}, "the library again");
        model.hideSystemFont(QStringLiteral("DejaVu Serif"));
        shows({"DejaVu Math TeX Gyre", "DejaVu Sans", "DejaVu Sans Mono", "Lato"}, "DejaVu Serif hidden");
        model.unhideSystemFont(QStringLiteral("DejaVu Serif"));
        shows({"DejaVu Math TeX Gyre", "DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif", "Lato"}, "shown again");

        const QString shots = QString::fromLocal8Bit(KERNOVA_SCREENSHOT_DIR);
        QDir().mkpath(shots);
        view.grabWindow().save(shots + QStringLiteral("/catalog-bound-cards.png"));
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
        root.reset();
    }
    QThreadPool::globalInstance()->waitForDone();
}

// Builds the cards a view makes ahead of its viewport only when the test
// says so: what a busy machine does to the grid while a view changes.
class HeldIncubation : public QQmlIncubationController {
public:
    void runFor(int ms) { incubateFor(ms); }
};

// Qt's warnings while the test runs, besides those of a host that draws no
// specimens.
class QtWarnings {
public:
    QtWarnings() { m_previous = qInstallMessageHandler(&QtWarnings::handle); }
    ~QtWarnings() { qInstallMessageHandler(m_previous); }
    static QStringList& list()
    {
        static QStringList texts;
        return texts;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type != QtDebugMsg && type != QtInfoMsg && !text.contains(QLatin1String("Invalid image provider")))
            list() << text;
        if (m_previous)
            m_previous(type, context, text);
    }
    static inline QtMessageHandler m_previous = nullptr;
};

// A view that shrinks while the grid still builds a card past its viewport
// (the rows at the end, one card a screen, the card before the last one
// being built): the grid lets go of that card without a word, then shows
// the new view whole. Each case starts from a view with more rows.
TEST(CatalogView, AViewShrinksWhileACardAheadIsBuilt)
{
    const std::filesystem::path lato = "/usr/share/fonts/truetype/lato";
    ASSERT_TRUE(std::filesystem::exists(lato) && std::filesystem::exists(Kernova::Test::kDejaVuFolder))
        << "the test command installs fonts-lato and fonts-dejavu";
    const auto dir = Kernova::Test::makeTempDir("catalog-shrinking-views");
    const std::filesystem::path folder = dir / "Two Lato";
    std::filesystem::create_directories(folder);
    for (const char* file : {"Lato-Regular.ttf", "Lato-Bold.ttf"})
        std::filesystem::copy_file(lato / file, folder / file);
    Kernova::FontDatabase db(dir);
    ASSERT_TRUE(db.initialize());
    ASSERT_FALSE(Kernova::Test::storeFolderFonts(db, Kernova::Test::kDejaVuFolder).empty());
    ASSERT_FALSE(Kernova::Test::storeFolderFonts(db, lato).empty());
    ASSERT_FALSE(Kernova::Test::storeFolderFonts(db, folder).empty());

    {
        const QtWarnings warnings;
        FontCatalogModel model(
            Kernova::Test::withProcessDetailCaches(catalogServicesFor(
                &db, FontActivator::getInstance(), CollectionStore::instance(), WindowsFontProtection::instance())));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        ShellForViews shell;
        QQuickView view;
        HeldIncubation incubation;
        view.engine()->setIncubationController(&incubation);
        shell.install(*view.engine(), model);
        // One card a screen, a card for each style.
        model.setGridColumns(1);
        model.setGroupByFamily(false);
        view.resize(900, 170);
        QQmlComponent host(view.engine());
        host.setData(kGridHost, QUrl(QStringLiteral("qrc:/Kernova/Views/Views/CatalogViewTestHost.qml")));
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(host.create()));
        ASSERT_TRUE(root) << host.errorString().toStdString();
        root->setParentItem(view.contentItem());
        root->setSize(QSizeF(900, 170));
        view.show();
        auto* grid = root->findChild<QQuickItem*>(QStringLiteral("fontGrid"));
        ASSERT_TRUE(grid);
        // Each card is made anew rather than taken from those the grid set
        // aside, as after a long jump: the card ahead is one being built.
        grid->setProperty("reuseItems", false);

        QList<FontItem> google;
        for (const char* family : {"ABeeZee", "Abel", "Abhaya Libre", "Aboreto", "Abril Fatface", "Aclonica", "Acme",
                                   "Actor", "Adamina", "Advent Pro", "Lobster", "Lobster Two"}) {
            FontItem row;
            row.familyId = static_cast<int32_t>(google.size()) + 1;
            row.family = QString::fromLatin1(family);
            row.subfamily = QStringLiteral("Regular");
            row.isGoogle = true;
            row.hydrated = true;
            row.filePath = QStringLiteral("https://fonts.example/%1.ttf").arg(row.family);
            google.append(row);
        }
        FontCatalogModelTestAccess::setGoogleRows(model, google);

        // The view once its rows and cards settle: nothing loading, a card
        // for each row built.
        const auto settles = [&](const std::function<bool(int)>& rows) {
            return Kernova::Test::waitFor(
                [&] {
                    incubation.runFor(5);
                    return !model.isLoading() && rows(model.rowCount())
                           && grid->property("count").toInt() == model.rowCount()
                           && incubation.incubatingObjectCount() == 0;
                },
                20000);
        };
        const auto cardNames = [&] {
            QStringList cards;
            collectCardNames(grid, cards);
            return cards;
        };
        struct Case {
            const char* name;
            std::function<void()> from;  // to a view of more rows than the screen holds
            std::function<void()> lessRows;  // the row being built removed first (none: null)
            std::function<void()> change;
            QStringList shown;  // the new view, whole on one screen
        };
        const QString folderPath = QString::fromStdString(folder.string());
        const Case cases[] = {
            {"the library to a folder", [&] { model.loadFromDatabase(); }, nullptr,
             [&] { model.setActiveFolderPath(folderPath); }, {"Lato", "Lato"}},
            {"the library to Script over unclassified fonts", [&] { model.setFilterMode(LibraryView); }, nullptr,
             [&] { model.setFilterClassification(3); }, {}},
            // The library read again once the system's Lato files are gone
            // from the catalogue: their rows, the end of the view, are removed.
            {"the library less a family to Script",
             [&] {
                 model.setFilterClassification(-1);
                 model.loadFromDatabase();
             },
             [&] {
                 ASSERT_TRUE(db.removePathsStartingWith(lato.string()));
                 model.loadFromDatabase();
             },
             [&] { model.setFilterClassification(3); }, {}},
            {"Google to a search",
             [&] {
                 model.setFilterClassification(-1);
                 model.setFilterMode(GoogleView);
             },
             nullptr, [&] { model.setSearchQuery(QStringLiteral("lobster")); }, {"Lobster", "Lobster Two"}},
            {"Google to Active Fonts", [&] { model.setSearchQuery(QString()); }, nullptr,
             [&] { model.setFilterMode(ActiveView); }, {}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            c.from();
            ASSERT_TRUE(settles([](int rows) { return rows >= 10; })) << "rows " << model.rowCount();
            // Three quarters down the view: the card after the last one shown
            // waits to be built.
            QMetaObject::invokeMethod(grid, "forceLayout");
            grid->setProperty("contentY", grid->property("contentHeight").toDouble() * 3 / 4);
            ASSERT_TRUE(Kernova::Test::waitFor([&] { return incubation.incubatingObjectCount() > 0; }, 10000));
            QtWarnings::list().clear();
            if (c.lessRows) {
                const int before = model.rowCount();
                c.lessRows();
                ASSERT_TRUE(Kernova::Test::waitFor(
                    [&] { return !model.isLoading() && model.rowCount() > 0 && model.rowCount() < before; }, 20000))
                    << "rows " << model.rowCount();
            }
            c.change();
            // The rows change before the card is built.
            ASSERT_TRUE(Kernova::Test::waitFor(
                [&] { return !model.isLoading() && model.rowCount() == c.shown.size(); }, 20000))
                << "rows " << model.rowCount();
            ASSERT_TRUE(settles([&](int rows) { return rows == c.shown.size(); })) << "rows " << model.rowCount();
            EXPECT_EQ(cardNames(), c.shown);
            EXPECT_TRUE(QtWarnings::list().isEmpty()) << QtWarnings::list().join(QLatin1Char('\n')).toStdString();
        }
        root.reset();
    }
    QThreadPool::globalInstance()->waitForDone();
}

}  // namespace
