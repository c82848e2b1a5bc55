// The main window's grid of font cards over a catalogue of real fonts.
#include "catalog/FontCatalogModel.h"
#include "tests/catalog/DejaVuCatalogue.h"
#include "tests/support/WaitFor.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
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
        QQuickView view;
        view.engine()->rootContext()->setContextProperty(QStringLiteral("catalogModel"), &model);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(640, 720);
        view.setSource(QUrl(QStringLiteral("qrc:/Views/FontGridView.qml")));
        ASSERT_EQ(view.status(), QQuickView::Ready);
        view.show();
        model.loadFromDatabase();
        ASSERT_TRUE(Kernova::Test::waitFor([&] { return !model.isLoading(); }, 10000));
        auto* list = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("fontGrid"));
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
    }
    QThreadPool::globalInstance()->waitForDone();
}

}  // namespace
