// Page counts, page geometry, the preview store, the colour-table probe and
// the suggested file names.
#include "print/ColorTableProbe.h"
#include "print/PrintGeometry.h"
#include "print/PrintPreviewImageProvider.h"
#include "print/SpecimenPrintController.h"
#include "tests/print/FakePrintCatalog.h"
#include "tests/render/TestSpecimenEngines.h"
#include "tests/support/TestEnvironment.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fstream>

using Kernova::Test::testSpecimenEngines;

using namespace Kernova;
namespace kt = Kernova::Test;

namespace {

// One row of the page-count table. The braces are positional (scope, layout preset, orientation,
// fonts, styles, glyphs), so the rows depend on the field order of PageCountInput.
struct CountCase {
    const char* name;
    PageCountInput in;
    int pages;
};

// The family, glyph and catalogue rows sit on either side of a page break, so a division that is
// off by one shows. A family's first page holds fewer styles than later ones: in portrait 8, then
// 10, so 18 styles fill two pages and 19 need a third; in landscape 6, then 8, so 14 still fit on
// two.
TEST(PrintPageCount, FollowsTheScopeRules)
{
    // Glyph pages hold 120, or 192 with preset 2; catalogue pages hold 6 fonts in portrait and 4
    // in landscape. In scopes 0 to 2 several fonts take one page each whatever they contain, so 5
    // fonts with 900 glyphs make 5 pages. An empty job or an unknown scope still gives 1.
    const CountCase cases[] = {
        {"family portrait 8", {1, 0, 0, 0, 8, 0}, 1},
        {"family portrait 9", {1, 0, 0, 0, 9, 0}, 2},
        {"family portrait 18", {1, 0, 0, 0, 18, 0}, 2},
        {"family portrait 19", {1, 0, 0, 0, 19, 0}, 3},
        {"family landscape 6", {1, 0, 1, 0, 6, 0}, 1},
        {"family landscape 7", {1, 0, 1, 0, 7, 0}, 2},
        {"family landscape 14", {1, 0, 1, 0, 14, 0}, 2},
        {"family landscape 15", {1, 0, 1, 0, 15, 0}, 3},
        {"glyphs 0", {2, 0, 0, 0, 0, 0}, 1},
        {"glyphs 120", {2, 0, 0, 0, 0, 120}, 1},
        {"glyphs 121", {2, 0, 0, 0, 0, 121}, 2},
        {"dense 192", {2, 2, 0, 0, 0, 192}, 1},
        {"dense 193", {2, 2, 0, 0, 0, 193}, 2},
        {"catalogue portrait 6", {3, 0, 0, 6, 0, 0}, 1},
        {"catalogue portrait 7", {3, 0, 0, 7, 0, 0}, 2},
        {"catalogue landscape 4", {3, 0, 1, 4, 0, 0}, 1},
        {"catalogue landscape 5", {3, 0, 1, 5, 0, 0}, 2},
        {"catalogue none", {3, 0, 0, 0, 0, 0}, 1},
        {"landscape is any non-zero orientation", {3, 0, 7, 5, 0, 0}, 2},
        {"five fonts, style scope", {0, 0, 0, 5, 1, 0}, 5},
        {"five fonts, family scope", {1, 0, 0, 5, 40, 0}, 5},
        {"five fonts, glyph scope", {2, 0, 0, 5, 0, 900}, 5},
        {"one target counts as none", {0, 0, 0, 1, 0, 0}, 1},
        {"unknown scope", {9, 0, 0, 5, 0, 0}, 1},
    };
    for (const CountCase& c : cases)
        EXPECT_EQ(computePageCount(c.in), c.pages) << c.name;
}

// 300 glyphs need 3 pages at 120 each but only 2 at 192. Page 3 then no longer exists, so the
// current page has to move to the new last page and signal that once.
TEST(PrintPageCount, AShrinkingCountMovesTheCurrentPage)
{
    kt::FakePrintCatalog catalog;
    QVariantMap row = kt::fontRow(QStringLiteral("Glyph Face"), QString());
    catalog.rows << row;
    catalog.glyphsByRow[0] = kt::glyphList(300);
    SpecimenPrintController ctrl{testSpecimenEngines()};
    ctrl.setCatalog(&catalog);
    ctrl.openForGlyphs(0);
    ASSERT_EQ(ctrl.pageCount(), 3);
    ctrl.setCurrentPage(3);
    QSignalSpy pageSpy(&ctrl, &SpecimenPrintController::currentPageChanged);
    ctrl.setLayoutPreset(2);  // 192 a page: 2 pages
    EXPECT_EQ(ctrl.pageCount(), 2);
    EXPECT_EQ(ctrl.currentPage(), 2);
    EXPECT_EQ(pageSpy.count(), 1);

    // Pages out of range are clamped, not refused: 0 becomes page 1, and 2 + 5 = 7 becomes page 2.
    ctrl.setCurrentPage(0);
    EXPECT_EQ(ctrl.currentPage(), 1);
    ctrl.setCurrentPage(ctrl.pageCount() + 5);
    EXPECT_EQ(ctrl.currentPage(), 2);
    // The clamped calls above moved the page from 2 to 1 and back, which would spoil the count.
    // Asking for the page already shown, or stepping past the last one, must not signal.
    pageSpy.clear();
    ctrl.setCurrentPage(2);
    ctrl.nextPage();
    EXPECT_EQ(pageSpy.count(), 0);
}

TEST(PrintPreview, PagesAreStoredAtTheirPaperSize)
{
    struct Case {
        int paper;
        QSize size;
    };
    for (const Case& c : {Case{0, {1240, 1754}}, Case{1, {1275, 1650}}, Case{2, {1754, 2480}}}) {
        PrintPreviewImageProvider provider;
        SpecimenPrintController ctrl{testSpecimenEngines()};
        ctrl.setPreviewProvider(&provider);
        // Size 0 is reached by way of 1, and sizes 1 and 2 by way of 0, so the second call is a
        // change whatever size the controller started with.
        ctrl.setPaperSize(c.paper == 0 ? 1 : 0);  // a change, so the page renders
        ctrl.setPaperSize(c.paper);
        QSize reported;
        const QImage image = provider.requestImage(QStringLiteral("page_1?r=%1").arg(ctrl.previewRevision()),
                                                   &reported, QSize());
        EXPECT_EQ(image.size(), c.size) << c.paper;
        EXPECT_EQ(reported, c.size);
    }
}

// Each stored page is one solid colour, so a single pixel tells which page a request returned. The
// revision in the id plays no part in the lookup: page 3 is stored without one and still answers
// to r=7.
TEST(PrintPreview, IdsAndUnrenderedPages)
{
    PrintPreviewImageProvider provider;
    QImage three(1240, 1754, QImage::Format_ARGB32_Premultiplied);
    three.fill(Qt::red);
    provider.storePage(3, three);
    QImage one(1240, 1754, QImage::Format_ARGB32_Premultiplied);
    one.fill(Qt::blue);
    provider.storePage(1, one);

    QSize size;
    EXPECT_EQ(provider.requestImage(QStringLiteral("page_3?r=7"), &size, QSize()).pixelColor(5, 5), QColor(Qt::red));
    for (const char* id : {"page_0", "page_x", "", "page_-4?r=2"})
        EXPECT_EQ(provider.requestImage(QString::fromLatin1(id), &size, QSize()).pixelColor(5, 5), QColor(Qt::blue))
            << id;
    // A valid number with no stored page is not answered with page 1 but with a white sheet of 800
    // x 1131.
    const QImage blank = provider.requestImage(QStringLiteral("page_9?r=1"), &size, QSize());
    EXPECT_EQ(blank.size(), QSize(800, 1131));
    EXPECT_EQ(blank.pixelColor(400, 500), QColor(Qt::white));
    EXPECT_EQ(size, QSize(800, 1131));

    // The same size comes back unscaled (shared, not copied); another is scaled.
    const QImage same = provider.requestImage(QStringLiteral("page_3"), &size, QSize(1240, 1754));
    // QImage copies share their pixels until one is written to, so equal addresses prove that
    // nothing was copied. Calling bits() here would detach the image and break the comparison.
    EXPECT_EQ(same.constBits(), three.constBits());
    EXPECT_EQ(provider.requestImage(QStringLiteral("page_3"), &size, QSize(620, 877)).size(), QSize(620, 877));
}

TEST(PrintPreview, KeepsTheCurrentPageAndTheFourBefore)
{
    kt::FakePrintCatalog catalog;
    catalog.rows << kt::fontRow(QStringLiteral("Glyph Face"), QString());
    catalog.glyphsByRow[0] = kt::glyphList(120 * 100);
    PrintPreviewImageProvider provider;
    SpecimenPrintController ctrl{testSpecimenEngines()};
    ctrl.setCatalog(&catalog);
    ctrl.setPreviewProvider(&provider);
    ctrl.openForGlyphs(0);
    ASSERT_EQ(ctrl.pageCount(), 100);
    // Page 1 is already open, so 99 steps end on page 100. Pages 96 to 100 remain stored; page 95
    // is recognised as dropped because its request returns the smaller blank sheet.
    for (int i = 0; i < 99; ++i)
        ctrl.nextPage();
    EXPECT_EQ(provider.storedPageCount(), PrintPreviewImageProvider::kKeptPages);
    QSize size;
    EXPECT_EQ(provider.requestImage(QStringLiteral("page_100"), &size, QSize()).size(), QSize(1240, 1754));
    EXPECT_EQ(provider.requestImage(QStringLiteral("page_96"), &size, QSize()).size(), QSize(1240, 1754));
    EXPECT_EQ(provider.requestImage(QStringLiteral("page_95"), &size, QSize()).size(), QSize(800, 1131));
}

TEST(ColorTables, ReadsTheTableDirectory)
{
    const std::string eleven = (kt::makeTempDir("colr") / "eleven.ttf").string();
    // Eleven bytes are one short of the 12-byte header that opens a TrueType file. The unnamed
    // stream closes at the end of the statement, so the bytes are written before the probe reads
    // them.
    std::ofstream(eleven) << "0123456789A";
    struct Case {
        std::string path;
        bool colour;
    };
    // A short or absent file gives false. The first row must stay a font with colour tables,
    // because the file URL check below uses it again.
    const Case cases[] = {
        {kt::fixturePath("generated/colr-cpal.ttf").string(), true},
        {kt::fixturePath("generated/cbdt.ttf").string(), true},
        {kt::fixturePath("generated/sbix.ttf").string(), true},
        {kt::fixturePath("generated/svg.ttf").string(), true},
        {kt::fixturePath("fonts/DejaVuSans.ttf").string(), false},
        {kt::fixturePath("generated/tables-201.ttf").string(), false},
        {eleven, false},
        {"/no/such/font.ttf", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hasColorTables(QString::fromStdString(c.path)), c.colour) << c.path;
    // A file URL names the same file.
    EXPECT_TRUE(hasColorTables(QStringLiteral("file://") + QString::fromStdString(cases[0].path)));
}

// Spaces and letters outside ASCII each become one underscore, and neighbouring ones are not
// merged. "Ærø Grotesk" gives "_r__Grotesk": one for Æ, one for ø and one for the space.
TEST(PrintFileNames, FollowTheJob)
{
    kt::FakePrintCatalog catalog;
    QVariantMap source = kt::fontRow(QStringLiteral("Source Sans 3"), QString());
    source.insert(QStringLiteral("styles"),
                  QVariantList{QVariantMap{{QStringLiteral("styleName"), QStringLiteral("Regular")}},
                               QVariantMap{{QStringLiteral("styleName"), QStringLiteral("Bold Italic")}}});
    catalog.rows << source << kt::fontRow(QStringLiteral("Ærø Grotesk"), QString())
                 << kt::fontRow(QStringLiteral("𝔉raktur"), QString());
    SpecimenPrintController ctrl{testSpecimenEngines()};
    ctrl.setCatalog(&catalog);

    ctrl.openForFamily(0);
    EXPECT_EQ(ctrl.suggestedPdfFileName(), QStringLiteral("Source_Sans_3_Family_Specimen.pdf"));
    ctrl.openForFont(0, 1);
    EXPECT_EQ(ctrl.suggestedPdfFileName(), QStringLiteral("Source_Sans_3_Bold_Italic_Specimen.pdf"));
    ctrl.openForGlyphs(0);
    EXPECT_EQ(ctrl.suggestedPdfFileName(), QStringLiteral("Source_Sans_3_Glyph_Matrix.pdf"));
    ctrl.openForFamily(1);
    EXPECT_EQ(ctrl.suggestedPdfFileName(), QStringLiteral("_r__Grotesk_Family_Specimen.pdf"));
    ctrl.openForFamily(2);  // one letter outside the basic plane, one underscore
    EXPECT_EQ(ctrl.suggestedPdfFileName(), QStringLiteral("_raktur_Family_Specimen.pdf"));

    ctrl.openForCollection(QStringLiteral("nope"));
    EXPECT_EQ(ctrl.suggestedPdfFileName(), QStringLiteral("Kernova_Font_Catalog.pdf"));
    QVariantList twelve;
    for (int i = 0; i < 12; ++i)
        twelve << kt::fontRow(QStringLiteral("F%1").arg(i), QString());
    // With twelve fonts in scope 3 both the file name and the target name are built from the
    // count; the title passed here appears in neither.
    ctrl.openForTargets(3, twelve, QStringLiteral("Typeface Selection Catalog"));
    EXPECT_EQ(ctrl.suggestedPdfFileName(), QStringLiteral("Kernova_12_Fonts_Catalog.pdf"));
    EXPECT_EQ(ctrl.targetFamily(), QStringLiteral("12 Selected Fonts"));
}

TEST(PrintFileNames, TemporaryPdfIsPrivateAndUnique)
{
    SpecimenPrintController ctrl{testSpecimenEngines()};
    const QString a = ctrl.getSystemTempPdfPath();
    const QString b = ctrl.getSystemTempPdfPath();
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(QString::fromStdString((kt::testRoot()).string())));
    EXPECT_TRUE(a.contains(QLatin1String("/Kernova/Specimen_Specimen-")));
    // The check is on the directory that holds the file: neither the group nor other users may
    // list it.
    EXPECT_EQ(QFileInfo(QFileInfo(a).path()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
}

}  // namespace
