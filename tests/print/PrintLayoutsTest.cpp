// The glyph atlas and the waterfall, recorded on a paint device.
#include "print/PrintGeometry.h"
#include "print/SpecimenPrintController.h"
#include "tests/print/FakePrintCatalog.h"
#include "tests/print/RecordingPaintDevice.h"
#include "tests/render/TestSpecimenEngines.h"
#include "tests/support/TestEnvironment.h"

#include <QPainter>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

using Kernova::Test::testSpecimenEngines;

using namespace Kernova;
namespace kt = Kernova::Test;

namespace {

// Drives the print controller's page layouts and checks what they draw, without writing a file. A
// test fills a fake catalog, sets options, opens a job and paints one page at a time on a device
// that records texts, images and paths; then it looks up strings, positions and font sizes in that
// record. The record lasts only until the next paint. One test works on the geometry functions
// alone, without the controller.
QString layoutFixture(const char* relative) { return QString::fromStdString(kt::fixturePath(relative).string()); }

// The controller is given the address of catalog, which is declared before it and so is destroyed
// after it. The renderer lambda holds this, so a rig has to stay where it was built.
struct LayoutRig {
    kt::FakePrintCatalog catalog;
    SpecimenPrintController ctrl{testSpecimenEngines()};
    QStringList colourTexts;
    std::unique_ptr<kt::RecordingPaintDevice> device;

    LayoutRig()
    {
        ctrl.setCatalog(&catalog);
        // Answers with a solid red square of px by px pixels, so the picture depends on no colour
        // font, and keeps the requested text for later checks.
        ctrl.setColorRenderer([this](const QString&, const QString& text, int px, int) {
            colourTexts << text;
            QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::red);
            return image;
        });
    }

    // Paints a page, counted from 1, on a new device and returns its record. The old device is
    // destroyed here, so references and text pointers from an earlier page are dead after this
    // call; read one page before painting another. The size comes straight from the caller, not
    // from the controller's paper setting.
    kt::RecordingPaintEngine& paint(int page, QSizeF size, double margin = 51)
    {
        device = std::make_unique<kt::RecordingPaintDevice>(size);
        QPainter painter(device.get());
        ctrl.paintPage(painter, page, size.width(), size.height(), margin, false);
        return device->engine;
    }
};

const QSizeF kA4(595.28, 841.89);

// Makes count consecutive characters from U+4E00, each with its hex code as the caption. From
// entry 257 on the captions begin with 4F, which matters to tests that count them by prefix.
QVariantList hexGlyphs(int count)
{
    QVariantList out;
    for (int i = 0; i < count; ++i)
        out << QVariantMap{{QStringLiteral("char"), QString(QChar(char16_t(0x4E00 + i)))},
                           {QStringLiteral("hex"), QStringLiteral("%1").arg(0x4E00 + i, 4, 16, QLatin1Char('0')).toUpper()}};
    return out;
}

int countPrefix(const kt::RecordingPaintEngine& e, const QString& prefix)
{
    int n = 0;
    for (const auto& t : e.texts)
        n += t.text.startsWith(prefix) ? 1 : 0;
    return n;
}

TEST(GlyphAtlas, PagesCellsAndSizes)
{
    LayoutRig rig;
    rig.catalog.rows << kt::fontRow(QStringLiteral("DejaVu Sans"), layoutFixture("fonts/DejaVuSans.ttf"));
    rig.catalog.glyphsByRow[0] = {};
    rig.ctrl.openForGlyphs(0);
    EXPECT_EQ(rig.ctrl.pageCount(), 1);
    EXPECT_EQ(rig.paint(1, kA4).texts.size(), 2u);  // the footer's two texts only

    // One glyph more than the 120 a standard page holds, so the last, 0x4E00 + 120 = 4E78, has to
    // spill to page two.
    rig.catalog.glyphsByRow[0] = hexGlyphs(121);
    rig.ctrl.openForGlyphs(0);
    ASSERT_EQ(rig.ctrl.pageCount(), 2);
    auto& first = rig.paint(1, kA4);
    EXPECT_EQ(countPrefix(first, QStringLiteral("4E")), 120);
    const auto* glyph = first.find(QString(QChar(0x4E00)));
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->font.pixelSize(), 26);  // 0.44 x 58.324 = 25.66
    auto& second = rig.paint(2, kA4);
    EXPECT_EQ(countPrefix(second, QStringLiteral("4E")), 1);
    EXPECT_NE(second.find(QStringLiteral("4E78")), nullptr);
    EXPECT_TRUE(second.strings().contains(QStringLiteral("PAGE 2 OF 2")));

    // Dense on A4 landscape with the 71-pt margin: glyphs at the 12-pt floor,
    // or smaller where the cell is lower than the line of the face that draws
    // them (here a CJK fallback face).
    rig.ctrl.setLayoutPreset(2);
    EXPECT_EQ(rig.ctrl.pageCount(), 1);
    auto& dense = rig.paint(1, kA4.transposed(), 71);
    // Checked as a range because the fallback face, and with it the line height, depends on the
    // fonts installed.
    EXPECT_LE(dense.find(QString(QChar(0x4E00)))->font.pixelSize(), 12);
    EXPECT_GE(dense.find(QString(QChar(0x4E00)))->font.pixelSize(), 8);
    // A3 portrait, standard grid: the 26-pt cap.
    rig.ctrl.setLayoutPreset(0);
    // The same 26 as on A4 but by another route: there 25.66 rounds up, here the larger cell would
    // give more and is held back.
    EXPECT_EQ(rig.paint(1, {841.89, 1190.55}).find(QString(QChar(0x4E00)))->font.pixelSize(), 26);
}

TEST(GlyphAtlas, ColourFontsDrawImageCells)
{
    LayoutRig rig;
    rig.catalog.rows << kt::fontRow(QStringLiteral("Noto Color Emoji"), QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"));
    QVariantList emoji;
    // These characters lie above U+FFFF, so a single QChar can't hold them and fromUcs4 builds a
    // surrogate pair. They run from 1F600 to 1F61D, so each caption starts with 1F6.
    for (char32_t c = 0x1F600; c < 0x1F600 + 30; ++c)
        emoji << QVariantMap{{QStringLiteral("char"), QString::fromUcs4(&c, 1)},
                             {QStringLiteral("hex"), QString::number(uint(c), 16).toUpper()}};
    rig.catalog.glyphsByRow[0] = emoji;
    rig.ctrl.openForGlyphs(0);
    auto& page = rig.paint(1, kA4);
    EXPECT_EQ(page.images.size(), 30u);
    EXPECT_EQ(countPrefix(page, QStringLiteral("1F6")), 30);  // captions stay text
}

TEST(Waterfall, PortraitRows)
{
    LayoutRig rig;
    rig.catalog.rows << kt::fontRow(QStringLiteral("DejaVu Sans"), layoutFixture("fonts/DejaVuSans.ttf"));
    rig.ctrl.setLayoutPreset(1);
    rig.ctrl.setPreviewText(QString());
    rig.ctrl.openForFont(0);
    auto& page = rig.paint(1, kA4);
    // Every row draws the sample; the rows too wide for the page end in "…".
    EXPECT_EQ(countPrefix(page, QStringLiteral("Sphinx")), 10);
    // The ten matches above include these five. A shortened row still begins with Sphinx but has
    // lost the end of the sentence, so the other five rows are cut.
    EXPECT_EQ(countPrefix(page, QStringLiteral("Sphinx of black quartz, judge my vow.")), 5);
    EXPECT_TRUE(page.strings().contains(QStringLiteral("WATERFALL SCALE · BOOK")));
    // Row heights follow size + 12 over 631.89 pt: 125.4 for 64 pt, 98.99 for 48 pt.
    const auto* r64 = page.find(QStringLiteral("64 PT"));
    const auto* r48 = page.find(QStringLiteral("48 PT"));
    ASSERT_TRUE(r64 && r48);
    // Labels sit at the middle of their rows, so two neighbours are half of one row plus half of
    // the other apart: (125.4 + 98.99) / 2 = 112.2 pt.
    EXPECT_NEAR(r48->origin.y() - r64->origin.y(), (125.4 + 98.99) / 2, 0.6);
    const auto* r7 = page.find(QStringLiteral("7 PT"));
    const auto* r9 = page.find(QStringLiteral("9 PT"));
    ASSERT_TRUE(r7 && r9);
    EXPECT_NEAR(r7->origin.y() - r9->origin.y(), (31.3 + 34.66) / 2, 0.6);
}

TEST(Waterfall, GlyphSamplesTitlesAndLandscape)
{
    LayoutRig rig;
    QVariantMap emoji = kt::fontRow(QStringLiteral("Noto Color Emoji"), QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"));
    QVariantMap longName = kt::fontRow(
        QStringLiteral("An Extraordinarily Long Family Name That Keeps Going And Going Across The Whole Page Until "
                       "The Title Box Can No Longer Hold It At Any Size Sans Display"),
        layoutFixture("fonts/DejaVuSans.ttf"));
    rig.catalog.rows << emoji << longName;
    rig.catalog.glyphsByRow[0] = kt::glyphList(100, 0x2600);
    rig.ctrl.setLayoutPreset(1);
    rig.ctrl.openForFont(0);
    rig.paint(1, kA4);
    // The sample is the glyphs, each character the face maps a colour picture.
    EXPECT_TRUE(rig.colourTexts.contains(QString(QChar(char16_t(0x2600)))));
    EXPECT_TRUE(rig.colourTexts.contains(QString(QChar(char16_t(0x2614)))));

    rig.ctrl.openForFont(1);
    auto& portrait = rig.paint(1, kA4);
    const kt::RecordedText* title = nullptr;
    for (const auto& t : portrait.texts)
        if (!title && t.text.startsWith(QStringLiteral("An ")))
            title = &t;  // the title comes before the info panel's value
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->font.pixelSize(), 18);

    rig.ctrl.setOrientation(1);
    // Landscape A4, Letter and A3 in turn. Each pass replaces the device, so title and portrait
    // from above may not be used any more, and after the loop the rig holds the A3 page.
    for (const QSizeF paper : {QSizeF(841.89, 595.28), QSizeF(792, 612), QSizeF(1190.55, 841.89)}) {
        auto& page = rig.paint(1, paper);
        EXPECT_GT(countPrefix(page, QStringLiteral("Typography is the craft")), 0) << paper.width();
        EXPECT_TRUE(page.strings().contains(QStringLiteral("TEXT & MICRO SCALES (14 PT – 7 PT)")));
    }
    const kt::RecordedText* landscapeTitle = nullptr;
    for (const auto& t : rig.device->engine.texts)
        if (!landscapeTitle && t.text.startsWith(QStringLiteral("An ")))
            landscapeTitle = &t;
    ASSERT_NE(landscapeTitle, nullptr);
    EXPECT_EQ(landscapeTitle->font.pixelSize(), 16);

    // Two targets, two pages, each its own font.
    rig.ctrl.setOrientation(0);
    // The first argument chooses the kind of job: 0 gives single pages, one per font; the tests
    // below use 1 for family books, 2 for glyph atlases and 3 for the catalog.
    rig.ctrl.openForTargets(0, {longName, kt::fontRow(QStringLiteral("Cantarell"), layoutFixture("fonts/Cantarell-Regular.otf"))},
                            QStringLiteral("Two"));
    EXPECT_EQ(rig.ctrl.pageCount(), 2);
    EXPECT_TRUE(rig.paint(2, kA4).strings().contains(QStringLiteral("Font Family")));
    EXPECT_TRUE(rig.device->engine.strings().contains(QStringLiteral("Cantarell")));
}

}  // namespace

namespace {

// Styles with a name and no file. The book draws the names in capitals, which is why the tests
// look for STYLE.
QVariantList namedStyles(int n)
{
    QVariantList out;
    for (int i = 0; i < n; ++i)
        out << QVariantMap{{QStringLiteral("styleName"), QStringLiteral("Style %1").arg(i + 1)}};
    return out;
}

// No typeface still prints a summary page, one gets a featured page without the summary, and seven
// run over to a second page that carries the seventh card and the summary.
TEST(Catalog, CardsSummaryAndFeaturedPage)
{
    LayoutRig rig;
    rig.ctrl.openForTargets(3, {}, QStringLiteral("Typeface Selection Catalog"));
    auto& empty = rig.paint(1, kA4);
    EXPECT_TRUE(empty.strings().contains(QStringLiteral("SELECTION CATALOG SUMMARY · 0 TYPEFACES")));
    EXPECT_TRUE(empty.strings().contains(
        QStringLiteral("Total Typefaces Cataloged: 0 · Typeset at 72 DPI PostScript Vector Standard · Kernova")));

    const QVariantMap one = kt::fontRow(QStringLiteral("DejaVu Sans"), layoutFixture("fonts/DejaVuSans.ttf"));
    rig.ctrl.openForTargets(3, {one}, QStringLiteral("Typeface Selection Catalog"));
    auto& featured = rig.paint(1, kA4);
    EXPECT_TRUE(featured.strings().contains(QStringLiteral("Featured Typeface Specimen · Standard Character Set")));
    EXPECT_EQ(countPrefix(featured, QStringLiteral("SELECTION CATALOG")), 0);

    QVariantList seven;
    for (int i = 0; i < 7; ++i)
        seven << kt::fontRow(QStringLiteral("Card %1").arg(i + 1), layoutFixture("fonts/DejaVuSans.ttf"));
    rig.ctrl.openForTargets(3, seven, QStringLiteral("Typeface Selection Catalog"));
    ASSERT_EQ(rig.ctrl.pageCount(), 2);
    auto& p1 = rig.paint(1, kA4);
    EXPECT_EQ(countPrefix(p1, QStringLiteral("Card ")), 6);
    EXPECT_EQ(countPrefix(p1, QStringLiteral("SELECTION CATALOG")), 0);
    auto& p2 = rig.paint(2, kA4);
    EXPECT_EQ(countPrefix(p2, QStringLiteral("Card ")), 1);
    EXPECT_TRUE(p2.strings().contains(QStringLiteral("SELECTION CATALOG SUMMARY · 7 TYPEFACES")));
    EXPECT_TRUE(p2.strings().contains(QStringLiteral("TTF · Standard · 100 Glyphs")));
    // The summary box holds its two lines, not the rest of the page.
    const kt::RecordedText* summary = p2.find(QStringLiteral("SELECTION CATALOG SUMMARY · 7 TYPEFACES"));
    ASSERT_NE(summary, nullptr);
    // Looks for the frame around the summary: a path that spans the heading's vertical position
    // and is wider than 400 pt, so narrower shapes are passed over. Exactly one may match.
    int boxes = 0;
    for (const QPainterPath& path : p2.paths) {
        const QRectF r = path.boundingRect();
        if (r.top() < summary->origin.y() && r.bottom() > summary->origin.y() && r.width() > 400) {
            ++boxes;
            EXPECT_LT(r.height(), 70);
        }
    }
    EXPECT_EQ(boxes, 1);

    seven.removeLast();
    rig.ctrl.openForTargets(3, seven, QStringLiteral("My Display Faces"));
    // Six full-size cards end at 71 + 5 x 118 + 108 = 769, far above the A3 limit of 1190.55 - 51
    // - 18 = 1121.55, so the summary fits on the same page.
    auto& a3 = rig.paint(1, {841.89, 1190.55});
    EXPECT_TRUE(a3.strings().contains(QStringLiteral("MY DISPLAY FACES · CATALOG DIRECTORY SUMMARY")));
}

TEST(Catalog, AFullPageOfCardsEndsAboveTheFooter)
{
    for (int paper = 0; paper < 3; ++paper)
        for (int margin = 0; margin < 3; ++margin)
            for (int orientation = 0; orientation < 2; ++orientation) {
                const QSizeF page = pageSizePoints(paper, orientation);
                const double m = marginPoints(margin);
                const double T = m + 20;
                const double Z = page.height() - m - 18;
                const int per = orientation == 0 ? 6 : 4;
                const double f = catalogCardScale(per, T, Z);
                // Cards are 108 pt high and start 118 pt apart, both scaled by f. At full size a
                // portrait page needs 5 x 118 + 108 = 698 pt, a landscape page 3 x 118 + 108 =
                // 462.
                const double lastEnd = T + (per - 1) * 118 * f + 108 * f;
                // The 1e-9 allows for rounding when the scale makes the last card end exactly at
                // the limit.
                EXPECT_LE(lastEnd, Z + 1e-9) << paper << margin << orientation;
                EXPECT_LE(f, 1.0);
                if (paper == 2) {
                    EXPECT_EQ(f, 1.0);  // A3 holds full pages unchanged
            }
    // Letter portrait with the 71-pt margin: the sixth card used to end at 789.
    EXPECT_LT(catalogCardScale(6, 91, 792 - 71 - 18), 1.0);
                }
}

TEST(FamilyBook, PagesRowsAndAtlas)
{
    LayoutRig rig;
    QVariantMap family = kt::fontRow(QStringLiteral("DejaVu Sans"), layoutFixture("fonts/DejaVuSans.ttf"));
    family.insert(QStringLiteral("styles"), namedStyles(9));
    rig.catalog.rows << family;
    rig.ctrl.openForFamily(0);
    ASSERT_EQ(rig.ctrl.pageCount(), 2);
    auto& p1 = rig.paint(1, kA4);
    EXPECT_EQ(countPrefix(p1, QStringLiteral("STYLE ")), 8);
    EXPECT_TRUE(p1.strings().contains(QStringLiteral("Complete Family Hierarchy · 9 Styles Available · 100 Glyphs")));
    const auto* s1 = p1.find(QStringLiteral("STYLE 1"));
    const auto* s2 = p1.find(QStringLiteral("STYLE 2"));
    ASSERT_TRUE(s1 && s2);
    EXPECT_NEAR(s2->origin.y() - s1->origin.y(), 48, 0.01);
    auto& p2 = rig.paint(2, kA4);
    EXPECT_EQ(countPrefix(p2, QStringLiteral("STYLE ")), 1);
    EXPECT_NE(p2.find(QStringLiteral("STYLE 9")), nullptr);
    EXPECT_EQ(countPrefix(p2, QStringLiteral("Complete Family")), 0);

    family.insert(QStringLiteral("styles"), namedStyles(30));
    // rows holds its own copy of the map, so a change to family has to be written back before the
    // job is opened again.
    rig.catalog.rows[0] = family;
    rig.ctrl.setOrientation(1);
    rig.ctrl.openForFamily(0);
    ASSERT_EQ(rig.ctrl.pageCount(), 4);
    // The first landscape page gives up two rows to the header: 6 + 8 + 8 + 8 = 30 styles.
    const int expected[] = {6, 8, 8, 8};
    for (int p = 1; p <= 4; ++p)
        EXPECT_EQ(countPrefix(rig.paint(p, kA4.transposed(), 71), QStringLiteral("STYLE ")), expected[p - 1]) << p;
    rig.ctrl.setOrientation(0);

    for (const int n : {3, 5}) {
        family.insert(QStringLiteral("styles"), namedStyles(n));
        rig.catalog.rows[0] = family;
        rig.ctrl.openForFamily(0);
        // The character atlas is drawn with three styles and left out with five; comparing with n
        // == 3 checks both outcomes in one line.
        EXPECT_EQ(rig.paint(1, kA4).strings().contains(QStringLiteral("FAMILY CHARACTER ATLAS")), n == 3) << n;
    }

    // A family without a style list is printed as one style, and a glyph count of 0 is worded as
    // Standard Set instead of a number.
    family.remove(QStringLiteral("styles"));
    family.insert(QStringLiteral("glyphCount"), 0);
    rig.catalog.rows[0] = family;
    rig.ctrl.openForFamily(0);
    auto& single = rig.paint(1, kA4);
    EXPECT_TRUE(single.strings().contains(QStringLiteral("Complete Family Hierarchy · 1 Style Available · Standard Set Glyphs")));
    EXPECT_TRUE(single.strings().contains(QStringLiteral("CHARACTER SET & NUMERICAL GLYPHS")));
    EXPECT_NE(single.find(QStringLiteral("BOOK")), nullptr);
}

// Rows take the full 48 pt on every paper, margin and orientation, on the
// first page under the header and on the pages after it: the tightest share
// (A4 landscape, 71-pt margin, a further page) is still 50.66 pt a row.
TEST(FamilyBook, RowsAre48PointsOnEveryPaper)
{
    LayoutRig rig;
    QVariantMap family = kt::fontRow(QStringLiteral("DejaVu Sans"), layoutFixture("fonts/DejaVuSans.ttf"));
    family.insert(QStringLiteral("styles"), namedStyles(30));
    rig.catalog.rows << family;
    for (int orientation = 0; orientation < 2; ++orientation) {
        rig.ctrl.setOrientation(orientation);
        rig.ctrl.openForFamily(0);
        // 30 styles are more than pages one and two hold together in either orientation (8 + 10 or
        // 6 + 8), so both are full and the row counts below are their capacities.
        ASSERT_GE(rig.ctrl.pageCount(), 2);
        for (int paper = 0; paper < 3; ++paper)
            for (int margin = 0; margin < 3; ++margin)
                for (const int pageNumber : {1, 2}) {
                    auto& page = rig.paint(pageNumber, pageSizePoints(paper, orientation), marginPoints(margin));
                    std::vector<double> rows;
                    for (const auto& t : page.texts)
                        if (t.text.startsWith(QStringLiteral("STYLE ")))
                            rows.push_back(t.origin.y());
                    // Texts are recorded in drawing order, which need not run down the page, so
                    // positions are sorted before neighbours are compared.
                    std::sort(rows.begin(), rows.end());
                    const size_t capacity = orientation == 0 ? (pageNumber == 1 ? 8 : 10) : (pageNumber == 1 ? 6 : 8);
                    ASSERT_EQ(rows.size(), capacity) << paper << margin << orientation << pageNumber;
                    for (size_t i = 1; i < rows.size(); ++i)
                        EXPECT_NEAR(rows[i] - rows[i - 1], 48, 0.01)
                            << "paper " << paper << " margin " << margin << " orientation " << orientation
                            << " page " << pageNumber << " row " << i;
                }
    }
}

}  // namespace

namespace {

TEST(MultiFontJobs, EveryStyleAndGlyphOfEveryFontIsPrinted)
{
    LayoutRig rig;
    QVariantMap a = kt::fontRow(QStringLiteral("Family A"), layoutFixture("fonts/DejaVuSans.ttf"));
    QVariantMap b = kt::fontRow(QStringLiteral("Family B"), layoutFixture("fonts/Cantarell-Regular.otf"));
    a.insert(QStringLiteral("styles"), namedStyles(12));
    b.insert(QStringLiteral("styles"), namedStyles(12));
    rig.ctrl.openForTargets(1, {a, b}, QStringLiteral("Two families"));
    // The second family starts on a new page, so each takes two. Run together, the 24 rows would
    // fit on three pages (8 + 10 + 6).
    ASSERT_EQ(rig.ctrl.pageCount(), 4);  // 8 + 4 styles each
    int rows = 0;
    QStringList families;
    for (int p = 1; p <= 4; ++p) {
        auto& page = rig.paint(p, kA4);
        rows += countPrefix(page, QStringLiteral("STYLE "));
        families << (page.strings().join(QLatin1Char('|')).contains(QStringLiteral("FAMILY B")) ? "B" : "A");
    }
    EXPECT_EQ(rows, 24);
    EXPECT_EQ(families, QStringList({"A", "A", "B", "B"}));
    rig.ctrl.setCurrentPage(3);
    EXPECT_EQ(rig.ctrl.targetFamily(), QStringLiteral("Family B"));

    rig.catalog.rows << a << b << kt::fontRow(QStringLiteral("Family C"), layoutFixture("fonts/DejaVuSans.ttf"));
    for (int r = 0; r < 3; ++r)
        rig.catalog.glyphsByRow[r] = hexGlyphs(300);
    QVariantList three;
    for (int r = 0; r < 3; ++r) {
        QVariantMap entry = rig.catalog.rows[r];
        // catalogRow links the target to its catalog row, under which the fake keeps its 300
        // glyphs.
        entry.insert(QStringLiteral("catalogRow"), r);
        three << entry;
    }
    rig.ctrl.openForTargets(2, three, QStringLiteral("Three fonts"));
    ASSERT_EQ(rig.ctrl.pageCount(), 9);  // 120 + 120 + 60 glyphs each
    int cells = 0;
    for (int p = 1; p <= 9; ++p)
    {
        auto& page = rig.paint(p, kA4);
        // The 300 glyphs run from 4E00 to 4F2B: 256 captions start with 4E and 44 with 4F, so both
        // prefixes are needed to reach 3 x 300 = 900.
        cells += countPrefix(page, QStringLiteral("4E")) + countPrefix(page, QStringLiteral("4F"));  // captions
    }
    EXPECT_EQ(cells, 900);
}

}  // namespace
