// The shared primitives and the specimen sheet, recorded on a paint device.
#include "print/OutlineText.h"
#include "print/SpecimenPrintController.h"
#include "tests/print/FakePrintCatalog.h"
#include "tests/print/RecordingPaintDevice.h"
#include "tests/render/TestSpecimenEngines.h"
#include "tests/support/TestEnvironment.h"

#include <QPainter>

#include <gtest/gtest.h>

using Kernova::Test::testSpecimenEngines;

using namespace Kernova;
namespace kt = Kernova::Test;

namespace {

// Too long for the title box even at the smallest size, so it drives the title down to its lower
// limit. The tests look it up by its first word, since the recorded text need not be the whole
// name.
const QString kLongName = QStringLiteral(
    "An Extraordinarily Long Family Name That Keeps Going And Going Across The Whole Page Until The Title Box "
    "Can No Longer Hold It At Any Size Sans Display");

// Returns the first match in drawing order, or null. The pointer leads into the engine's own list,
// so it must not be used after the rig paints again.
const kt::RecordedText* findPrefix(const kt::RecordingPaintEngine& engine, const QString& prefix)
{
    for (const auto& t : engine.texts)
        if (t.text.startsWith(prefix))
            return &t;
    return nullptr;
}

QString sheetFixture(const char* relative) { return QString::fromStdString(kt::fixturePath(relative).string()); }

struct SheetRig {
    kt::FakePrintCatalog catalog;
    SpecimenPrintController ctrl{testSpecimenEngines()};
    QList<QPair<QString, int>> colourCalls;  // text, pixel height
    QList<int> wrapWidths;
    bool nullRender = false;

    SheetRig()
    {
        ctrl.setCatalog(&catalog);
        // The picture is twice as wide as it is high, so the tests can work out where it lands. A
        // call is logged before the null check, so failed renders are counted too.
        ctrl.setColorRenderer([this](const QString&, const QString& text, int px, int wrap) {
            colourCalls.append({text, px});
            wrapWidths.append(wrap);
            if (nullRender)
                return QImage();
            QImage image(px * 2, px, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::red);
            return image;
        });
    }

    // Paints one page on a new device and returns its record. The previous device is destroyed,
    // which ends the life of earlier references and of pointers from findPrefix. The orientation
    // here only swaps the page's width and height; the controller has its own setting, which the
    // caller must change as well.
    kt::RecordingPaintEngine& paint(int page = 1, int orientation = 0)
    {
        device = std::make_unique<kt::RecordingPaintDevice>();
        QPainter painter(device.get());
        const double w = orientation == 1 ? 841.89 : 595.28;
        const double h = orientation == 1 ? 595.28 : 841.89;
        ctrl.paintPage(painter, page, w, h, 51, false);
        return device->engine;
    }

    std::unique_ptr<kt::RecordingPaintDevice> device;
};

QVariantList styleList(int n)
{
    QVariantList out;
    for (int i = 0; i < n; ++i)
        out << QVariantMap{{QStringLiteral("styleName"), QStringLiteral("Style %1").arg(i + 1)}};
    return out;
}

TEST(PrintPrimitives, Footers)
{
    SheetRig rig;
    rig.catalog.rows << kt::fontRow(QStringLiteral("DejaVu Sans"), sheetFixture("fonts/DejaVuSans.ttf"), "TTF", 6253);
    rig.ctrl.openForFont(0);
    auto& page = rig.paint();
    EXPECT_TRUE(page.strings().contains(QStringLiteral("KERNOVA SPECIMEN · DEJAVU SANS · TTF · 6253 GLYPHS")));
    EXPECT_TRUE(page.strings().contains(QStringLiteral("PAGE 1 OF 1")));

    kt::RecordingPaintDevice device;
    {
        QPainter painter(&device);
        // The job has one page, so "PAGE 2 OF 5" can only come from the arguments.
        rig.ctrl.drawPageFooter(painter, 2, 5, 595.28, 841.89, 51);
    }
    EXPECT_TRUE(device.engine.strings().contains(QStringLiteral("PAGE 2 OF 5")));
    const auto* right = device.engine.find(QStringLiteral("PAGE 2 OF 5"));
    ASSERT_NE(right, nullptr);
    EXPECT_TRUE(right->font.bold());
    EXPECT_EQ(right->font.pixelSize(), 8);  // 7.5 rounded

    rig.ctrl.setShowWatermark(false);
    // Without the watermark the leading "KERNOVA SPECIMEN" and its separator go, and the rest of
    // the footer stays.
    EXPECT_TRUE(rig.paint().strings().contains(QStringLiteral("DEJAVU SANS · TTF · 6253 GLYPHS")));

    QVariantList twelve;
    for (int i = 0; i < 12; ++i)
        twelve << kt::fontRow(QStringLiteral("F%1").arg(i), QString());
    rig.ctrl.setShowWatermark(true);
    rig.ctrl.openForTargets(3, twelve, QStringLiteral("Selection"));
    // A job of several fonts in scope 3 has no single format or glyph count to show, so the footer
    // gives the number of typefaces instead.
    EXPECT_TRUE(rig.paint().strings().contains(QStringLiteral("KERNOVA SPECIMEN · 12 SELECTED TYPEFACES · CATALOG")));
}

// The height asked of the renderer is points x 4 / 0.7, rounded: 12 points give 68.57, so 69, and
// 9.5 points give 54.29, so 54. Boxes 20 and 300 high must therefore ask for the same height. The
// wrap width stays 0 even with word wrap set, as the renderer is not the one that wraps.
TEST(PrintPrimitives, ColourTextPixelHeights)
{
    SheetRig rig;
    rig.catalog.rows << kt::fontRow(QStringLiteral("Noto Color Emoji"), sheetFixture("generated/colr-cpal.ttf"));
    rig.ctrl.openForFont(0);
    ASSERT_TRUE(rig.ctrl.job().isColor);
    kt::RecordingPaintDevice device;
    QPainter painter(&device);
    rig.ctrl.drawSpecimenText(painter, QRectF(0, 0, 400, 20), QStringLiteral("one"), 12, Qt::AlignLeft);
    rig.ctrl.drawSpecimenText(painter, QRectF(0, 0, 400, 300), QStringLiteral("two"), 12, Qt::AlignLeft);
    rig.ctrl.drawSpecimenText(painter, QRectF(0, 0, 100, 200), QStringLiteral("three"), 9.5,
                              Qt::AlignLeft | Qt::TextWordWrap);
    // Colour text is drawn at its stated size whatever its box (4 pixels per
    // point, the em 70 % of the picture), word by word, as text wraps.
    ASSERT_EQ(rig.colourCalls.size(), 3);
    EXPECT_EQ(rig.colourCalls[0].second, 69);
    EXPECT_EQ(rig.colourCalls[1].second, 69);
    EXPECT_EQ(rig.colourCalls[2].second, 54);
    EXPECT_EQ(rig.wrapWidths[2], 0);

    // The same text at the same size renders once; another font renders again.
    rig.ctrl.drawSpecimenText(painter, QRectF(0, 0, 400, 20), QStringLiteral("one"), 12, Qt::AlignLeft);
    EXPECT_EQ(rig.colourCalls.size(), 3);
    // This reopens the same row, and the text is still rendered afresh: opening a font drops the
    // cached pictures even if the font is unchanged.
    rig.ctrl.openForFont(0);
    rig.ctrl.drawSpecimenText(painter, QRectF(0, 0, 400, 20), QStringLiteral("one"), 12, Qt::AlignLeft);
    EXPECT_EQ(rig.colourCalls.size(), 4);
    painter.end();
    // The 138 x 69 picture at 4 pixels per point; its first 12 pixels are the
    // rasteriser's padding, left of the box.
    ASSERT_FALSE(device.engine.images.empty());
    // The first image drawn is "one". Its 138 x 69 pixels become 34.5 x 17.25 points, and the 12
    // pixels of padding become the 3 points left of the box.
    EXPECT_EQ(device.engine.images.front().target, QRectF(-3, 0, 34.5, 17.25));
}

TEST(PrintPrimitives, AFailedColourRenderFallsBackToText)
{
    SheetRig rig;
    rig.catalog.rows << kt::fontRow(QStringLiteral("Chroma"), sheetFixture("generated/colr-cpal.ttf"));
    rig.ctrl.openForFont(0);
    rig.nullRender = true;
    kt::RecordingPaintDevice device;
    {
        QPainter painter(&device);
        rig.ctrl.drawSpecimenText(painter, QRectF(0, 0, 400, 20), QStringLiteral("fallback"), 12, Qt::AlignLeft);
    }
    EXPECT_TRUE(device.engine.images.empty());
    EXPECT_TRUE(device.engine.strings().contains(QStringLiteral("fallback")));
    // Failures are not cached: the next draw asks again.
    const auto before = rig.colourCalls.size();
    // Qt allows one active painter per device, so the first one had to end with its block before
    // this one starts.
    QPainter again(&device);
    rig.ctrl.drawSpecimenText(again, QRectF(0, 0, 400, 20), QStringLiteral("fallback"), 12, Qt::AlignLeft);
    EXPECT_EQ(rig.colourCalls.size(), before + 1);
}

TEST(PrintPrimitives, FontsAndAxes)
{
    SheetRig rig;
    // Registers the family with the application, so that the lookups by name below can find it
    // without a file path.
    QFontDatabase::addApplicationFont(sheetFixture("fonts/DejaVuSans.ttf"));
    for (const char* name : {"\"DejaVu Sans\"", "'DejaVu Sans'", "  DejaVu Sans "}) {
        const QFont font = rig.ctrl.resolvePrintFont(QString(), QString::fromLatin1(name), 12.4, QString());
        EXPECT_EQ(font.family(), QStringLiteral("DejaVu Sans")) << name;
        EXPECT_EQ(font.pixelSize(), 12);
    }
    const QFont fallback = rig.ctrl.resolvePrintFont(QString(), QString(), 9, QString());
    EXPECT_FALSE(fallback.family().isEmpty());

    // Both = and : separate a tag from its value, and blanks around an entry are dropped. The
    // empty entry, the one without a separator, the one without a tag and the one whose tag is not
    // four characters long are skipped. A value that is not a number keeps its tag and becomes 0,
    // as opsz shows.
    const AxisSettings axes = parseAxisQuery(QStringLiteral("wght=650, wdth:80,,bad,=3,toolong=5,opsz=x"));
    ASSERT_EQ(axes.size(), 3);
    EXPECT_EQ(axes[0], qMakePair(QStringLiteral("wght"), 650.0f));
    EXPECT_EQ(axes[1], qMakePair(QStringLiteral("wdth"), 80.0f));
    EXPECT_EQ(axes[2], qMakePair(QStringLiteral("opsz"), 0.0f));
}

// Measures how heavy a path is by filling it in black on white and counting the pixels darker than
// mid-grey. The canvas is a little larger than the 300 x 60 box used below; what falls outside it
// is not counted.
int inkOf(const QPainterPath& path)
{
    QImage image(320, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillPath(path, Qt::black);
    painter.end();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return ink;
}

TEST(PrintPrimitives, MovedAxesDrawOutlines)
{
    // The weight ring's counter closes towards 900 (variable.ttf has no deltas).
    const QString variable = sheetFixture("generated/weight-ring.ttf");
    // Axes differ only if the font has the named axis and the value is not its default. An unknown
    // tag, or a font without axes, must give false so that the text stays real text.
    EXPECT_TRUE(axesDifferFromDefaults(variable, parseAxisQuery(QStringLiteral("wght=900"))));
    EXPECT_FALSE(axesDifferFromDefaults(variable, parseAxisQuery(QStringLiteral("zzzz=900"))));
    EXPECT_FALSE(axesDifferFromDefaults(sheetFixture("fonts/DejaVuSans.ttf"), parseAxisQuery(QStringLiteral("wght=900"))));

    const QRectF box(0, 0, 300, 60);
    const QPainterPath regular = outlineTextPath(variable, QStringLiteral("AAA"), 40, {}, box, Qt::AlignLeft | Qt::AlignTop);
    const QPainterPath heavy =
        outlineTextPath(variable, QStringLiteral("AAA"), 40, parseAxisQuery(QStringLiteral("wght=900")), box,
                        Qt::AlignLeft | Qt::AlignTop);
    ASSERT_FALSE(regular.isEmpty());
    ASSERT_FALSE(heavy.isEmpty());
    // A ring whose hole closes need not grow outwards, so the filled area is compared and not the
    // bounds. The margin of 100 pixels keeps edge noise from passing as added weight.
    EXPECT_GT(inkOf(heavy), inkOf(regular) + 100);
    // Shaped text advances: three glyphs side by side, left-aligned from 0.
    EXPECT_NEAR(heavy.boundingRect().left(), 0, 10);
    // Glyphs drawn on top of each other at one position would leave a box only about one glyph
    // wide.
    EXPECT_GT(heavy.boundingRect().width(), 60);

    SheetRig rig;
    rig.catalog.rows << kt::fontRow(QStringLiteral("Variable Test"), variable);
    rig.ctrl.setPreviewText(QStringLiteral("AAAA"));  // the ring font draws only A
    // The moved axis has to reach the sheet through the job: the sample then appears among the
    // paths and is absent from the recorded strings.
    rig.ctrl.openForFont(0, -1, QStringLiteral("wght=900"));
    auto& page = rig.paint();
    EXPECT_FALSE(page.paths.empty());
    const QString display = QStringLiteral("AAAA");
    EXPECT_FALSE(page.strings().contains(display));  // drawn as outlines
    rig.ctrl.setAxisQuery(QStringLiteral("wght=400"));  // the default: real text again
    EXPECT_TRUE(rig.paint().strings().contains(display));
}

TEST(SpecimenSheet, PortraitCases)
{
    SheetRig rig;
    QVariantMap one = kt::fontRow(QStringLiteral("DejaVu Sans"), sheetFixture("fonts/DejaVuSans.ttf"));
    one.insert(QStringLiteral("designer"), QString());
    one.insert(QStringLiteral("foundry"), QString());
    // Copied after the designer and foundry are blanked, so this row, like the long-name one,
    // shows the placeholders too.
    QVariantMap twelve = one;
    twelve.insert(QStringLiteral("styles"), styleList(12));
    QVariantMap symbol = kt::fontRow(QStringLiteral("Pict Symbols"), sheetFixture("fonts/DejaVuSans.ttf"));
    QVariantMap longName = one;
    longName.insert(QStringLiteral("family"),
                    kLongName);
    rig.catalog.rows << one << twelve << symbol << longName;
    // Twenty glyphs for row 2, U+2600 to U+2613. The check for 0x2600 + 19 below proves that the
    // last one is printed.
    rig.catalog.glyphsByRow[2] = kt::glyphList(20, 0x2600);

    rig.ctrl.openForFont(0);
    QStringList s = rig.paint().strings();
    EXPECT_TRUE(s.contains(QStringLiteral("UPPERCASE")));
    EXPECT_TRUE(s.contains(QStringLiteral("NUMBERS")));
    EXPECT_FALSE(s.contains(QStringLiteral("STYLES (FAMILY OVERVIEW)")));
    EXPECT_TRUE(s.contains(QStringLiteral("Book (1 Style)")));
    EXPECT_TRUE(s.contains(QStringLiteral("Unknown")));
    EXPECT_TRUE(s.contains(QStringLiteral("—")));
    EXPECT_TRUE(s.contains(QStringLiteral("Typeset in DejaVu Sans · Style: Book · Format: TTF · Foundry: — · Designer: Unknown")));
    // One style: the display line grows with the room, between 24 and 36
    // (and wraps within the height measured for it).
    const auto* display = findPrefix(rig.device->engine, QStringLiteral("Sphinx of black"));
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->font.pixelSize(), 36);

    rig.ctrl.openForFont(1);
    s = rig.paint().strings();
    EXPECT_TRUE(s.contains(QStringLiteral("STYLES (FAMILY OVERVIEW)")));
    // The overview lists the first nine styles only, while the style count in the details still
    // says 12. The list takes up the room that let the display line grow, so that line is back at
    // 24.
    EXPECT_TRUE(s.contains(QStringLiteral("Style 9")));
    EXPECT_FALSE(s.contains(QStringLiteral("Style 10")));
    EXPECT_TRUE(s.contains(QStringLiteral("Book (12 Styles)")));
    EXPECT_EQ(findPrefix(rig.device->engine, QStringLiteral("Sphinx of black"))->font.pixelSize(), 24);

    rig.ctrl.openForFont(2);
    s = rig.paint().strings();
    EXPECT_TRUE(s.contains(QStringLiteral("SYMBOL GLYPHS (SET 1)")));
    EXPECT_TRUE(s.contains(QStringLiteral("SYMBOL GLYPHS (SET 2)")));
    EXPECT_TRUE(s.contains(QStringLiteral("ADDITIONAL GLYPH SETS")));
    EXPECT_FALSE(s.contains(QStringLiteral("UPPERCASE")));
    EXPECT_TRUE(s.contains(QString(QChar(0x2600 + 19))));
    EXPECT_FALSE(s.contains(QStringLiteral("Pack my box with five dozen liquor jugs. How vexingly quick daft zebras jump!")));

    rig.ctrl.openForFont(3);
    rig.paint();
    const auto* title = findPrefix(rig.device->engine, QStringLiteral("An "));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->font.pixelSize(), 18);
}

TEST(SpecimenSheet, LandscapeCases)
{
    SheetRig rig;
    QVariantMap longName = kt::fontRow(
        kLongName,
        sheetFixture("fonts/DejaVuSans.ttf"));
    // Noto Color Emoji maps the ten digits (the bases of its keycaps).
    QVariantMap colour = kt::fontRow(QStringLiteral("Chroma"), QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"));
    rig.catalog.rows << longName << colour;
    // Chooses the landscape layout; the paint calls below pass 1 as well, so that the page has the
    // matching width and height.
    rig.ctrl.setOrientation(1);

    rig.ctrl.openForFont(0);
    QStringList s = rig.paint(1, 1).strings();
    EXPECT_TRUE(s.contains(QStringLiteral("NUMBERS & SYMBOLS")));
    EXPECT_TRUE(s.contains(QStringLiteral("0 1 2 3 4 5 6 7 8 9")));
    EXPECT_TRUE(s.contains(QStringLiteral("Version")));
    EXPECT_EQ(findPrefix(rig.device->engine, QStringLiteral("An "))->font.pixelSize(), 16);

    rig.ctrl.openForFont(1);
    // Drops whatever was logged earlier, so that only the renders of the next paint are counted.
    rig.colourCalls.clear();
    rig.paint(1, 1);
    QStringList digits;
    // Other colour text on the sheet goes through the same renderer, so the single digits are
    // picked out. A row drawn as one string, "0 1 2 ...", would leave this list empty.
    for (const auto& call : std::as_const(rig.colourCalls))
        if (call.first.size() == 1 && call.first[0].isDigit())
            digits << call.first;
    EXPECT_EQ(digits.size(), 10);  // one image per cell
}

}  // namespace
