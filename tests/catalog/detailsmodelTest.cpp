// Lookups and details of catalogue rows.
#include "tests/catalog/CatalogTestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <thread>

namespace {

using Access = FontCatalogModelTestAccess;
using Kernova::Test::CatalogTest;

const QString kDejaVuSans = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

FontItem row(const QString& family, const QString& path = QString())
{
    FontItem item;
    item.family = family;
    item.filePath = path;
    item.hydrated = true;
    return item;
}

TEST_F(CatalogTest, FontDetailsReadTheRowsFile)
{
    auto model = makeModel();
    FontItem dejavu = row(QStringLiteral("DejaVu Sans"), kDejaVuSans);
    dejavu.glyphCount = 0;  // counted from the file and kept
    Access::setRows(*model, {dejavu});

    const QVariantMap details = model->getFontDetails(0);
    EXPECT_EQ(details.value("family").toString(), "DejaVu Sans");
    EXPECT_EQ(details.value("unitsPerEm").toInt(), 2048);
    EXPECT_EQ(details.value("filePath").toString(), kDejaVuSans);
    EXPECT_EQ(details.value("fileUrl").toUrl(), QUrl::fromLocalFile(kDejaVuSans));
    EXPECT_EQ(details.value("loadedFamily").toString(), "DejaVu Sans");
    EXPECT_TRUE(details.value("isDownloaded").toBool());
    const int glyphs = details.value("glyphCount").toInt();
    EXPECT_GT(glyphs, 1000);
    EXPECT_EQ(Access::rows(*model).at(0).glyphCount, glyphs);
    EXPECT_EQ(Access::rows(*model).at(0).localPath, kDejaVuSans);

    const QVariantList styles = details.value("styles").toList();
    ASSERT_EQ(styles.size(), 1);
    EXPECT_EQ(details.value("styleCount").toInt(), 1);
    EXPECT_EQ(styles.at(0).toMap().value("styleName").toString(), "Regular");
    EXPECT_EQ(styles.at(0).toMap().value("filePath").toString(), kDejaVuSans);
}

TEST_F(CatalogTest, FontDetailsOfARowWithoutAFile)
{
    auto model = makeModel();
    const QString url = QStringLiteral("https://fonts.example/Absent-Regular.ttf");
    FontItem google = row(QStringLiteral("Absent Sans"), url);
    google.isGoogle = true;
    google.remoteUrl = url;
    google.glyphCount = 12;
    Access::setRows(*model, {google});

    const QVariantMap details = model->getFontDetails(0);
    EXPECT_EQ(details.value("filePath").toString(), QString());
    EXPECT_EQ(details.value("fileUrl").toUrl(), QUrl(url));
    EXPECT_FALSE(details.value("isDownloaded").toBool());
    EXPECT_EQ(details.value("sourceOrigin").toString(), "GOOGLE");
    EXPECT_EQ(details.value("loadedFamily").toString(), "Absent Sans");
    EXPECT_EQ(details.value("glyphCount").toInt(), 12);
    EXPECT_FALSE(details.contains("unitsPerEm"));

    for (int bad : {-1, 1})
        EXPECT_TRUE(model->getFontDetails(bad).isEmpty()) << bad;
}

TEST_F(CatalogTest, FindFontByFamilyTiers)
{
    auto model = makeModel();
    const FontItem dejavu = row(QStringLiteral("DejaVu Sans"), kDejaVuSans);
    const FontItem serif = row(QStringLiteral("DejaVu Serif"));
    const FontItem hidden = row(QStringLiteral("Hidden Grotesk"));
    Access::setRows(*model, {dejavu, serif, hidden}, {dejavu, serif});
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);

    struct Case {
        const char* query;
        int row;
    };
    const std::vector<Case> cases = {
        {"  dejavu sans ", 0},   // exact, any case, trimmed
        {"DEJAVU SERIF", 1},
        {"serif", 1},            // substring among the shown rows
        {"", -1},
        {"   ", -1},
        {"Nothing Like It", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model->findFontByFamily(QString::fromLatin1(c.query)), c.row) << c.query;
    EXPECT_EQ(inserted.count(), 0);

    // A held row that is not shown joins the view at its end, announced.
    EXPECT_EQ(model->findFontByFamily(QStringLiteral("hidden grotesk")), 2);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 2);
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->findFontByFamily(QStringLiteral("Hidden Grotesk")), 2);
    EXPECT_EQ(inserted.count(), 1);
}

TEST_F(CatalogTest, FindFontByFamilyFromAWorkerInsertsOnTheGuiThread)
{
    auto model = makeModel();
    const FontItem shown = row(QStringLiteral("Shown Sans"));
    const FontItem hidden = row(QStringLiteral("Hidden Grotesk"));
    Access::setRows(*model, {shown, hidden}, {shown});

    std::atomic<QThread*> insertThread{nullptr};
    QObject::connect(model.get(), &QAbstractItemModel::rowsInserted, model.get(),
                     [&] { insertThread = QThread::currentThread(); }, Qt::DirectConnection);
    std::atomic<int> found{-2};
    std::thread worker([&] { found = model->findFontByFamily(QStringLiteral("Hidden Grotesk")); });
    QTRY_VERIFY_WITH_TIMEOUT(found.load() != -2, 10000);
    worker.join();
    EXPECT_EQ(found.load(), 1);
    EXPECT_EQ(insertThread.load(), QCoreApplication::instance()->thread());
    EXPECT_EQ(model->rowCount(), 2);
}

TEST_F(CatalogTest, FirstVariableFontIsAShownRow)
{
    auto model = makeModel();
    FontItem plain = row(QStringLiteral("Plain"));
    FontItem variable = row(QStringLiteral("Flex"));
    variable.isVariable = true;

    // Only a held row is variable: none is shown, and none is not row 0.
    Access::setRows(*model, {plain, variable}, {plain});
    EXPECT_EQ(model->findFirstVariableFont(), -1);

    Access::setRows(*model, {plain, plain, variable});
    EXPECT_EQ(model->findFirstVariableFont(), 2);
}

TEST_F(CatalogTest, RowReadersOutsideTheRows)
{
    auto model = makeModel();
    FontItem colour = row(QStringLiteral("Colour"), QStringLiteral("/fonts/colour.ttf"));
    colour.isColor = true;
    Access::setRows(*model, {colour});
    EXPECT_EQ(model->getFilePath(0), "/fonts/colour.ttf");
    EXPECT_TRUE(model->isColorFont(0));
    for (int bad : {-1, 1}) {
        EXPECT_EQ(model->getFilePath(bad), QString()) << bad;
        EXPECT_FALSE(model->isColorFont(bad)) << bad;
    }
}

}  // namespace
