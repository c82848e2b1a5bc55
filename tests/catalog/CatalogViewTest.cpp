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

QStringList shownTexts(QQuickItem* grid)
{
    QStringList texts;
    const auto contentItem = grid->property("contentItem").value<QQuickItem*>();
    if (!contentItem)
        return texts;
    for (QQuickItem* name : contentItem->findChildren<QQuickItem*>(QStringLiteral("familyNameText"))) {
        const QString t = name->property("text").toString();
        if (!t.isEmpty() && name->isVisible())
            texts << t;
    }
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
        ASSERT_TRUE(Kernova::Test::waitFor([&] { return shownTexts(list).size() == static_cast<int>(families.size()); }, 5000));
        const QStringList shown = shownTexts(list);
        for (const auto& family : families)
            EXPECT_TRUE(shown.contains(QString::fromStdString(family))) << family;

        const QString shots = QStringLiteral(KERNOVA_SCREENSHOT_DIR);
        QDir().mkpath(shots);
        const QImage image = view.grabWindow();
        EXPECT_FALSE(image.isNull());
        image.save(shots + QStringLiteral("/catalog-family-list.png"));
    }
    QThreadPool::globalInstance()->waitForDone();
}

}  // namespace
