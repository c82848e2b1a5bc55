// The main window's grid of font cards over a catalogue of real fonts.
#include "app/SpecimenRulesForViews.h"
#include "app/Theme.h"
#include "catalog/FontCatalogModel.h"
#include "catalog/organisation/FontLicenseStore.h"
#include "settings/FontSettingsController.h"
#include "tests/catalog/DejaVuCatalogue.h"
#include "tests/support/WaitFor.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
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
const char* const kGridHost = R"(
import QtQuick
FontGridView {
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
        FontCatalogModel model(catalogServicesFor(&db));
        // What the shell gives every engine besides the catalogue.
        Theme theme;
        SpecimenRulesForViews specimenRules;
        FontLicenseStore licences;
        FontSettingsController settings;
        QQuickView view;
        view.engine()->rootContext()->setContextProperty(QStringLiteral("catalogModel"), &model);
        view.engine()->rootContext()->setContextProperty(QStringLiteral("Theme"), &theme);
        view.engine()->rootContext()->setContextProperty(QStringLiteral("specimenRules"), &specimenRules);
        view.engine()->rootContext()->setContextProperty(QStringLiteral("fontLicenseStore"), &licences);
        view.engine()->rootContext()->setContextProperty(QStringLiteral("settingsCtrl"), &settings);
        QStringList warnings;
        QObject::connect(view.engine(), &QQmlEngine::warnings, [&](const QList<QQmlError>& list) {
            for (const QQmlError& e : list)
                warnings << e.toString();
        });
        view.resize(640, 720);
        QQmlComponent host(view.engine());
        host.setData(kGridHost, QUrl(QStringLiteral("qrc:/Views/CatalogViewTestHost.qml")));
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

}  // namespace
