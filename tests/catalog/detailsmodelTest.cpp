// Lookups and details of catalogue rows.
#include "tests/catalog/CatalogTestSupport.h"

#include "catalog/details/DetailFiles.h"
#include "catalog/details/GlyphTableCache.h"

#include <QSignalSpy>
#include <QTest>

#include "tests/support/WaitFor.h"
#include <QThread>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <thread>

namespace {

using Access = FontCatalogModelTestAccess;
using Kernova::Test::CatalogTest;

// The DejaVu file is required: the tests using it do not skip without it. Tests of the CJK
// collection do skip.
const QString kDejaVuSans = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
const QString kNotoCjk = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");

// Makes a row in memory without touching the database. Without a path it has a name only, which is
// enough for the look-up tests; the remaining fields keep their defaults until a test sets them.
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
    // Zero makes the model count for itself. Reading the details then changes the row: the count
    // and the local path are checked in the stored row further down.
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
    // The row names no style, yet its single file is listed as one style called Regular.
    ASSERT_EQ(styles.size(), 1);
    EXPECT_EQ(details.value("styleCount").toInt(), 1);
    EXPECT_EQ(styles.at(0).toMap().value("styleName").toString(), "Regular");
    EXPECT_EQ(styles.at(0).toMap().value("filePath").toString(), kDejaVuSans);
}

TEST_F(CatalogTest, FontDetailsOfARowWithoutAFile)
{
    auto model = makeModel();
    // The address serves as the row's path as well as its remote address, as for a web font that
    // has not been downloaded.
    const QString url = QStringLiteral("https://fonts.example/Absent-Regular.ttf");
    FontItem google = row(QStringLiteral("Absent Sans"), url);
    google.isGoogle = true;
    google.remoteUrl = url;
    google.glyphCount = 12;
    Access::setRows(*model, {google});

    const QVariantMap details = model->getFontDetails(0);
    // A web address is not reported as a file path: filePath stays empty and only fileUrl carries
    // the address. The glyph count is the row's own 12, since there is no file to count.
    EXPECT_EQ(details.value("filePath").toString(), QString());
    EXPECT_EQ(details.value("fileUrl").toUrl(), QUrl(url));
    EXPECT_FALSE(details.value("isDownloaded").toBool());
    EXPECT_EQ(details.value("sourceOrigin").toString(), "GOOGLE");
    EXPECT_EQ(details.value("loadedFamily").toString(), "Absent Sans");
    EXPECT_EQ(details.value("glyphCount").toInt(), 12);
    // The key is left out altogether, not set to 0, so a reader can tell unknown from a real
    // value.
    EXPECT_FALSE(details.contains("unitsPerEm"));

    // With one row, 1 is the first number past the end. Both bad rows give an empty map.
    for (int bad : {-1, 1})
        EXPECT_TRUE(model->getFontDetails(bad).isEmpty()) << bad;
}

TEST_F(CatalogTest, FindFontByFamilyTiers)
{
    auto model = makeModel();
    const FontItem dejavu = row(QStringLiteral("DejaVu Sans"), kDejaVuSans);
    const FontItem serif = row(QStringLiteral("DejaVu Serif"));
    const FontItem hidden = row(QStringLiteral("Hidden Grotesk"));
    // The first list is what the model holds, the second what the view shows. With the second left
    // out, all held rows are shown.
    Access::setRows(*model, {dejavu, serif, hidden}, {dejavu, serif});
    // Watches that no look-up adds a row to the view, whatever it finds.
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
    // None of the queries above, found or not, changed the rows.
    EXPECT_EQ(inserted.count(), 0);

    // A held family that is not shown is addressed past the shown rows; the
    // view's rows stay as its filters made them.
    EXPECT_EQ(model->findFontByFamily(QStringLiteral("hidden grotesk")), 2);
    // Two rows are shown, 0 and 1, so the hidden family gets number 2, while rowCount() stays at
    // 2.
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->getFontDetails(2).value("family").toString(), "Hidden Grotesk");
    // Asking again gives the same number: the family is not added a second time.
    EXPECT_EQ(model->findFontByFamily(QStringLiteral("Hidden Grotesk")), 2);
    EXPECT_EQ(model->findFontByFamily(QStringLiteral("grotesk")), 2) << "a substring of a held family";
    // A new view lets it go.
    Access::setRows(*model, {dejavu, serif, hidden}, {serif});
    // Numbers past the shown rows last only as long as the view. With one row shown, 2 means
    // nothing now, and the next look-up gives the family 1.
    EXPECT_TRUE(model->getFontDetails(2).isEmpty());
    EXPECT_EQ(model->findFontByFamily(QStringLiteral("Hidden Grotesk")), 1);
    EXPECT_EQ(model->rowCount(), 1);
}

TEST_F(CatalogTest, FindFontByFamilyFromAWorkerNeverWaitsForTheGuiThread)
{
    auto model = makeModel();
    const FontItem shown = row(QStringLiteral("Shown Sans"));
    const FontItem hidden = row(QStringLiteral("Hidden Grotesk"));
    Access::setRows(*model, {shown, hidden}, {shown});

    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    // The GUI thread runs no events while the worker asks: a look-up that
    // waited for it would never return.
    int shownRow = -2;
    // -2 is neither a row nor the -1 of a failed look-up, so a worker that never wrote its answer
    // would be noticed.
    int heldRow = -2;
    // join() blocks this thread until both look-ups are done, so no events run meanwhile. It also
    // makes the worker's writes visible here, which is why plain ints are enough.
    const auto ask = [&] {
        std::thread worker([&] {
            shownRow = model->findFontByFamily(QStringLiteral("shown sans"));
            heldRow = model->findFontByFamily(QStringLiteral("Hidden Grotesk"));
        });
        worker.join();
    };
    ask();
    EXPECT_EQ(shownRow, 0);
    // The worker does not wait for the answer, so its first try reports the held family as not
    // found.
    EXPECT_EQ(heldRow, -1) << "a held family is looked up on the GUI thread first";
    // The GUI thread looks it up; a worker then finds it, still not shown.
    ASSERT_TRUE(Kernova::Test::waitFor(
        [&] { return model->getFontDetails(1).value("family").toString() == QLatin1String("Hidden Grotesk"); },
        10000));
    // The wait above ran the event loop, which let the GUI thread do the look-up. The second
    // worker gets 1, the number just past the single shown row.
    ask();
    EXPECT_EQ(heldRow, 1);
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(inserted.count(), 0);
}

TEST_F(CatalogTest, FirstVariableFontIsAShownRow)
{
    auto model = makeModel();
    FontItem plain = row(QStringLiteral("Plain"));
    FontItem variable = row(QStringLiteral("Flex"));
    variable.isVariable = true;

    // Only a held row is variable: none is shown, and none is not row 0.
    Access::setRows(*model, {plain, variable}, {plain});
    // Checks that a hidden variable font is not reported by its place among the held rows, which
    // would be 1 here.
    EXPECT_EQ(model->findFirstVariableFont(), -1);

    // With one list given all three rows are shown, so the variable font is found at 2.
    Access::setRows(*model, {plain, plain, variable});
    EXPECT_EQ(model->findFirstVariableFont(), 2);
}

TEST_F(CatalogTest, RowReadersOutsideTheRows)
{
    auto model = makeModel();
    FontItem colour = row(QStringLiteral("Colour"), QStringLiteral("/fonts/colour.ttf"));
    colour.isColor = true;
    Access::setRows(*model, {colour});
    // The path comes back as the row stores it.
    EXPECT_EQ(model->getFilePath(0), "/fonts/colour.ttf");
    EXPECT_TRUE(model->isColorFont(0));
    // Rows out of range answer with an empty path and false, so a view may ask with a row that is
    // gone.
    for (int bad : {-1, 1}) {
        EXPECT_EQ(model->getFilePath(bad), QString()) << bad;
        EXPECT_FALSE(model->isColorFont(bad)) << bad;
    }
}


// The cache is one object for the whole process and its counter runs on through all tests. Compare
// two readings; a single value means nothing.
int glyphScans()
{
    return Kernova::GlyphTableCache::instance().scanCount();
}

TEST_F(CatalogTest, GlyphListsOfARowAreScannedOnceAndSelectedByName)
{
    auto model = makeModel();
    // An entry left by another test would hide the scan this test counts on.
    model->clearGlyphCache();
    Access::setRows(*model, {row(QStringLiteral("DejaVu Sans"), kDejaVuSans)});

    const QStringList names = model->getActualFontCategoryNames(0);
    // Stops here when there are fewer than four names, before the first four are compared.
    ASSERT_GE(names.size(), 4);
    EXPECT_EQ(names.mid(0, 4), (QStringList{"All Glyphs", "Uppercase Letters", "Lowercase Letters",
                                            QString::fromUtf8("Numbers & Fractions (0\u20139)")}));
    // Taken after the category names were read, so the scan they caused is already in the number.
    const int scans = glyphScans();
    const int all = model->getActualFontGlyphs(0).size();
    EXPECT_GT(all, 1000);

    // The field empty is looked at only when whole is false; for whole lists the size is compared
    // with the full count.
    struct Case {
        const char* filter;
        bool whole;  // the "All Glyphs" list
        bool empty;
    };
    const std::vector<Case> cases = {
        {"", true, false},           {"All Glyphs", true, false}, {"  all  ", true, false},
        {"ALL EMOJIS", true, false}, {"Uppercase Letters", false, false},
        {"uppercase letters", false, true},  // names are matched with their case
        {"No Such Group", false, true},
    };
    for (const auto& c : cases) {
        const QVariantList list = model->getActualFontGlyphs(0, QString::fromLatin1(c.filter));
        if (c.whole)
            EXPECT_EQ(list.size(), all) << c.filter;
        else
            EXPECT_EQ(list.isEmpty(), c.empty) << c.filter;
    }
    EXPECT_EQ(model->getActualFontGlyphs(0, QStringLiteral("Uppercase Letters")).first().toMap().value("char"), "A");
    // Every list above came from the one scan the category list made.
    EXPECT_EQ(glyphScans(), scans);

    // A web address is never opened (the row's file serves); a file URL is
    // the file it names; both are the cached entry.
    EXPECT_EQ(model->getActualFontGlyphs(0, {}, QStringLiteral("https://fonts.example/x.ttf")).size(), all);
    // Row -1 names no row, so the list can only come from the file given in the third argument.
    // That it adds no scan shows the URL and the plain path share one cache entry.
    EXPECT_EQ(model->getActualFontGlyphs(-1, {}, QUrl::fromLocalFile(kDejaVuSans).toString()).size(), all);
    EXPECT_EQ(glyphScans(), scans);

    // Clearing empties the cache: the next listing scans again.
    model->clearGlyphCache();
    EXPECT_EQ(model->getActualFontGlyphs(0).size(), all);
    // Exactly one more scan: the counter itself is not reset by clearing.
    EXPECT_EQ(glyphScans(), scans + 1);
}

TEST_F(CatalogTest, GlyphListsWithoutAUsableFile)
{
    auto model = makeModel();
    model->clearGlyphCache();
    // Declared before the model reads anything and kept to the end of the test, because the folder
    // is deleted together with this object.
    const QTemporaryDir temp;
    const QString broken = temp.filePath(QStringLiteral("broken.ttf"));
    {
        // The inner block closes the file, so its 64 bytes are on disk before the model opens it.
        // They are all the letter x and form no font header.
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(64, 'x'));
    }
    // Two ways to fail: row 0 has a file that exists but is no font, row 1 a path in the same
    // folder where nothing was ever written.
    Access::setRows(*model, {row(QStringLiteral("Broken Sans"), broken),
                             row(QStringLiteral("Moved Sans"), temp.filePath(QStringLiteral("gone.ttf")))});

    // No row and no path: the built-in text table.
    EXPECT_EQ(model->getActualFontGlyphs(-1).size(), 318);
    // The same 9 categories are expected for row 1 below, which shows that both fall back to the
    // same table.
    EXPECT_EQ(model->getActualFontCategories(-1).size(), 9);
    // A file the reader cannot open lists nothing, not even "All Glyphs";
    // a row whose file is gone gets the built-in table.
    EXPECT_TRUE(model->getActualFontCategoryNames(0).isEmpty());
    EXPECT_TRUE(model->getActualFontGlyphs(0).isEmpty());
    // A missing file and a broken one differ on purpose in these checks: the missing one gets 9
    // categories, the broken one none.
    EXPECT_EQ(model->getActualFontCategories(1).size(), 9);
}

TEST_F(CatalogTest, FirstListingOfALargeFontIsBuiltOffTheGuiThread)
{
    if (!QFileInfo::exists(kNotoCjk))
        GTEST_SKIP() << "no CJK collection installed";
    auto model = makeModel();
    // Without an empty cache the collection might be listed already, and the worker would have
    // nothing to scan.
    model->clearGlyphCache();
    Access::setRows(*model, {row(QStringLiteral("Noto Sans CJK JP"), kNotoCjk)});
    QSignalSpy ready(model.get(), &FontCatalogModel::fontGlyphsReady);

    const int scans = glyphScans();
    // Only queues the work. It stays in the fixture's task list until the test runs it, so the
    // count can be checked in between.
    model->prepareFontGlyphs(0);
    EXPECT_EQ(glyphScans(), scans);  // the caller's thread did not scan
    // Runs the queued work on a thread of its own, in place of the program's workers. After join()
    // the scan is finished, but the signal may still be waiting in the event queue.
    std::thread worker([this] { tasks.runAll(); });
    worker.join();
    EXPECT_EQ(glyphScans(), scans + 1);
    // Waiting runs events, so a signal queued from the worker can arrive. Its first argument is
    // the row that was asked for.
    ASSERT_TRUE(Kernova::Test::waitFor([&] { return ready.count() == 1; }, 10000)) << "ready.count()";
    EXPECT_EQ(ready.at(0).at(0).toInt(), 0);

    // The lists are served from what the worker built.
    const QVariantList all = model->getActualFontGlyphs(0);
    EXPECT_EQ(all.size(), 10000);  // the cap of a scanned font's whole list
    EXPECT_GT(model->getActualFontCategories(0).size(), 3);
    // Two lists were read and the counter has not moved, so the GUI thread never scanned the file
    // itself.
    EXPECT_EQ(glyphScans(), scans + 1);
}

TEST_F(CatalogTest, GlyphSearchAndNamedLists)
{
    auto model = makeModel();
    Access::setRows(*model, {row(QStringLiteral("DejaVu Sans"), kDejaVuSans)});
    // A search of blanks finds nothing; it does not mean every glyph.
    EXPECT_TRUE(model->searchFontGlyphs(0, QStringLiteral("   ")).isEmpty());
    const QVariantList arrow = model->searchFontGlyphs(0, QString::fromUtf8("\u2192"));
    ASSERT_FALSE(arrow.isEmpty());
    // The hex value is written without the U+ prefix.
    EXPECT_EQ(arrow.first().toMap().value("hex").toString(), "2192");
    // Case is kept for the character itself: capital A-umlaut only.
    for (const QVariant& hit : model->searchFontGlyphs(0, QString::fromUtf8("\u00c4")))
        EXPECT_NE(hit.toMap().value("char").toString(), QString::fromUtf8("\u00e4"));
    // This list takes no row, so it does not depend on a font being present.
    EXPECT_EQ(model->getGlyphsForCategory(QStringLiteral("all")).size(), 264);
}

TEST_F(CatalogTest, FeaturesOfACollectionFollowTheRowsFace)
{
    if (!QFileInfo::exists(kNotoCjk))
        GTEST_SKIP() << "no CJK collection installed";
    auto model = makeModel();
    Access::setRows(*model, {row(QStringLiteral("Noto Sans CJK JP"), kNotoCjk),
                             row(QStringLiteral("DejaVu Sans"), kDejaVuSans)});
    const QStringList tags = model->getSupportedOpenTypeTags(0);
    for (const char* tag : {"vert", "locl", "palt", "kern"})
        EXPECT_TRUE(tags.contains(QLatin1String(tag))) << tag;
    // The detailed list is read apart from the plain tags, so the face must be chosen rightly in
    // both.
    QStringList detailed;
    for (const QVariant& f : model->getDetailedOpenTypeFeatures(0))
        detailed << f.toMap().value("tag").toString();
    EXPECT_TRUE(detailed.contains("vert"));
    // Another file given by the view is the one described.
    QStringList other;
    // The row is still the collection; only the path differs. The tag "vert", found for row 0
    // above, must be gone, which shows that the given file wins over the row's own.
    for (const QVariant& f : model->getDetailedOpenTypeFeatures(0, kDejaVuSans))
        other << f.toMap().value("tag").toString();
    EXPECT_FALSE(other.contains("vert"));
    EXPECT_TRUE(other.contains("liga"));
}

TEST_F(CatalogTest, RowFaceOfACollection)
{
    if (!QFileInfo::exists(kNotoCjk))
        GTEST_SKIP() << "no CJK collection installed";
    // The faces of the Regular collection are JP, KR, SC, TC, HK (and their
    // monospaced twins); a name of none of them is face 0.
    const uint32_t jp = Kernova::rowFaceIndex(kNotoCjk, QStringLiteral("noto sans cjk jp"), QString());
    // The name is matched in any letter case, and the style may be left empty, as in the line
    // before.
    const uint32_t kr = Kernova::rowFaceIndex(kNotoCjk, QStringLiteral("Noto Sans CJK KR"), QStringLiteral("Regular"));
    // Only the difference is checked, so the test does not depend on how the collection numbers
    // its faces.
    EXPECT_NE(jp, kr);
    EXPECT_EQ(Kernova::rowFaceIndex(kNotoCjk, QStringLiteral("Not In The File"), QString()), 0u);
    // A file with a single face gives 0 whatever family is asked for.
    EXPECT_EQ(Kernova::rowFaceIndex(kDejaVuSans, QStringLiteral("Noto Sans CJK KR"), QString()), 0u);
}

TEST_F(CatalogTest, EveryReaderOfARowReadsItsCollectionFace)
{
    // A row keyed "<file>#1" is the collection's second face: the details,
    // comprehensive details, inspector report and glyph list all read it.
    const QString collection =
        QString::fromStdString(Kernova::Test::fixturePath("generated/collection.ttc").string());
    auto model = makeModel();
    // The face number is part of the row's path. Row 0 has no suffix and means the first face.
    Access::setRows(*model, {row(QStringLiteral("Kernova Collection One"), collection),
                             row(QStringLiteral("Kernova Collection Two"), collection + QStringLiteral("#1"))});
    // Collects the table directory of each face, to be compared after the loop.
    QList<QVariant> tables;
    for (int r : {0, 1}) {
        SCOPED_TRACE(r);
        const QString family = r == 0 ? QStringLiteral("Kernova Collection One") : QStringLiteral("Kernova Collection Two");
        const QVariantMap details = model->getFontDetails(r);
        // The suffix must be taken off before looking for the file; otherwise row 1 would count as
        // not downloaded.
        EXPECT_TRUE(details.value("isDownloaded").toBool());
        // The path in the details keeps its suffix, so it can be handed on and still name the same
        // face.
        EXPECT_EQ(details.value("filePath").toString(), Access::rows(*model).at(r).filePath);
        EXPECT_EQ(model->getComprehensiveFontDetails(r).value("family").toString(), family);
        const QVariantMap report = model->getTechnicalInspectorReport(r);
        ASSERT_FALSE(report.isEmpty());
        tables.append(report.value("tables"));
        EXPECT_TRUE(model->getVariableAxes(r).isEmpty()) << "no fvar table: no axes";
    }
    // If the suffix were ignored, both rows would report the first face and the two lists would be
    // equal.
    EXPECT_NE(tables.at(0), tables.at(1)) << "each face's own table directory is reported";
}

TEST_F(CatalogTest, AxesOnlyFromAFontsOwnVariationTable)
{
    // A static local file of a family the built-in list calls variable has
    // no axes; a variable file gives its own.
    auto model = makeModel();
    // The first row pairs the name of a variable family with a static file, so a model that went
    // by the name would report axes here.
    Access::setRows(*model, {row(QStringLiteral("Advent Pro"), kDejaVuSans),
                             row(QStringLiteral("Kernova Variable"),
                                 QString::fromStdString(Kernova::Test::fixturePath("generated/variable.ttf").string()))});
    EXPECT_TRUE(model->getVariableAxes(0).isEmpty());
    QStringList axes;
    for (const QVariant& a : model->getVariableAxes(1))
        axes << a.toMap().value("tag").toString();
    // The order is compared as well, so the axes have to come as the model gives them for this
    // file: weight before width.
    EXPECT_EQ(axes, (QStringList{"wght", "wdth"}));
}

TEST_F(CatalogTest, FileReadersOfTheDetailsView)
{
    auto model = makeModel();
    FontItem dejavu = row(QStringLiteral("DejaVu Sans"), kDejaVuSans);
    dejavu.designer = QStringLiteral("Row Designer");
    const QString url = QStringLiteral("https://fonts.example/AdventPro.ttf");
    // Same family name as in the test of the static file, but with a web address for a path.
    // Having no file, it gets its axes from the built-in list.
    FontItem advent = row(QStringLiteral("Advent Pro"), url);
    advent.isGoogle = true;
    advent.remoteUrl = url;
    Access::setRows(*model, {dejavu, advent});

    const QVariantMap details = model->getComprehensiveFontDetails(0);
    EXPECT_EQ(details.value("family").toString(), "DejaVu Sans");
    EXPECT_EQ(details.value("unitsPerEm").toInt(), 2048);
    EXPECT_EQ(details.value("fileName").toString(), "DejaVuSans.ttf");
    EXPECT_FALSE(details.value("embeddingPermission").toString().isEmpty());
    // The OpenType standard fixes this number in the head table, so reading it correctly shows the
    // table was found at the right place. The report writes it in capitals, the X included.
    EXPECT_EQ(model->getTechnicalInspectorReport(0).value("head").toMap().value("magicNumber").toString(),
              "0X5F0F3CF5");

    // Not downloaded: row keys only, the built-in axes list, no report.
    const QVariantMap remote = model->getComprehensiveFontDetails(1);
    // Unlike getFontDetails, which leaves filePath empty for a web font, the comprehensive details
    // give the row's address here.
    EXPECT_EQ(remote.value("filePath").toString(), url);
    EXPECT_FALSE(remote.contains("unitsPerEm"));
    // The row carries no licence text, and this is the title such a row gets.
    EXPECT_EQ(remote.value("licenseCategoryTitle").toString(), "Standard / Proprietary License");
    QStringList axes;
    for (const QVariant& a : model->getVariableAxes(1))
        axes << a.toMap().value("tag").toString();
    EXPECT_EQ(axes, (QStringList{"wdth", "wght"}));
    EXPECT_TRUE(model->getTechnicalInspectorReport(1).isEmpty());
    EXPECT_TRUE(model->getSupportedOpenTypeTags(1).isEmpty());

    // There are two rows, so 2 is the first number past the end.
    for (int bad : {-1, 2}) {
        EXPECT_TRUE(model->getComprehensiveFontDetails(bad).isEmpty()) << bad;
        EXPECT_TRUE(model->getVariableAxes(bad).isEmpty()) << bad;
        EXPECT_TRUE(model->getFolderCompanionDocuments(bad).isEmpty()) << bad;
    }
}

TEST_F(CatalogTest, CompanionDocumentsBesideTheViewsFile)
{
    auto model = makeModel();
    const QTemporaryDir temp;
    const QString font = temp.filePath(QStringLiteral("Sample.ttf"));
    // Works on a copy in a folder of its own, so the documents beside the font are exactly those
    // written below.
    ASSERT_TRUE(QFile::copy(kDejaVuSans, font));
    for (const char* name : {"README.md", "OFL.txt"}) {
        QFile doc(temp.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
        doc.write("text");
    }
    // The row points to a different folder from the copy. Without a path from the view its own
    // folder is searched, and that has no documents.
    Access::setRows(*model, {row(QStringLiteral("Sample"), QStringLiteral("/nowhere/Sample.ttf"))});
    EXPECT_TRUE(model->getFolderCompanionDocuments(0).isEmpty());
    QStringList names;
    for (const QVariant& d : model->getFolderCompanionDocuments(0, font))
        names << d.toMap().value("fileName").toString();
    // The font itself is not listed, and the order is not that of creation, in which README.md
    // came first.
    EXPECT_EQ(names, (QStringList{"OFL.txt", "README.md"}));
}

}  // namespace

namespace {

// A family only the database holds is read from it when looked up, and read
// again at each look-up: no row change reaches a row the view does not show.
TEST_F(CatalogTest, AFamilyLookedUpFromTheDatabaseFollowsItsFiles)
{
    addFamilies(2);
    // Captured by reference below, so a later change to the list is what the model sees at its
    // next question. It is declared before the model and therefore outlives it.
    std::vector<std::string> active;
    CatalogServices s = servicesWithQueue();
    s.activeFontPaths = [&] { return active; };
    // Built directly and not through makeModel(), because the active paths have to be in the
    // services before the model gets them.
    auto model = std::make_unique<FontCatalogModel>(s);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    const QString family = QString::fromStdString(Kernova::Test::familyName(1));
    // Reads the details anew at each call, so it reports what the model holds at that moment. A
    // family without styles counts as not active.
    const auto styleActive = [&](int row) {
        const QVariantList styles = model->getFontDetails(row).value("styles").toList();
        return !styles.isEmpty() && styles.first().toMap().value("isActivated").toBool();
    };

    const int row = model->findFontByFamily(family);
    // Nothing was loaded into the view, so no row is shown and the first number past the shown
    // rows is 0.
    ASSERT_EQ(row, 0) << "addressed past the no rows shown";
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->getFontDetails(row).value("family").toString(), family);
    EXPECT_EQ(model->getFontDetails(row).value("styles").toList().size(), 2);
    EXPECT_FALSE(styleActive(row));

    // Activates one of the family's two files, the one listed first, which is the style
    // styleActive looks at.
    active = {"/fonts/" + Kernova::Test::familyName(1) + "-0.ttf"};
    // This second look-up is what refreshes the family. It must keep its number, since a view may
    // still be using it.
    EXPECT_EQ(model->findFontByFamily(family), row);
    EXPECT_TRUE(styleActive(row)) << "read again";
    EXPECT_EQ(model->findFontByFamily(QStringLiteral("Not In The Database")), -1);
    EXPECT_EQ(inserted.count(), 0);
}

}  // namespace
