// The glyph atlas and the waterfall, recorded on a paint device.
#include "print/SpecimenPrintController.h"
#include "tests/print/FakePrintCatalog.h"
#include "tests/print/RecordingPaintDevice.h"
#include "tests/support/TestEnvironment.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace Kernova;
namespace kt = Kernova::Test;

namespace {

QString layoutFixture(const char* relative) { return QString::fromStdString(kt::fixturePath(relative).string()); }

struct LayoutRig {
    kt::FakePrintCatalog catalog;
    SpecimenPrintController ctrl;
    QStringList colourTexts;
    std::unique_ptr<kt::RecordingPaintDevice> device;

    LayoutRig()
    {
        ctrl.setCatalog(&catalog);
        ctrl.setColorRenderer([this](const QString&, const QString& text, int px, int) {
            colourTexts << text;
            QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::red);
            return image;
        });
    }

    kt::RecordingPaintEngine& paint(int page, QSizeF size, double margin = 51)
    {
        device = std::make_unique<kt::RecordingPaintDevice>(size);
        QPainter painter(device.get());
        ctrl.paintPage(painter, page, size.width(), size.height(), margin, false);
        return device->engine;
    }
};

const QSizeF kA4(595.28, 841.89);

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

    // Dense on A4 landscape with the 71-pt margin: glyphs at the 12-pt floor.
    rig.ctrl.setLayoutPreset(2);
    EXPECT_EQ(rig.ctrl.pageCount(), 1);
    auto& dense = rig.paint(1, kA4.transposed(), 71);
    EXPECT_EQ(dense.find(QString(QChar(0x4E00)))->font.pixelSize(), 12);
    // A3 portrait, standard grid: the 26-pt cap.
    rig.ctrl.setLayoutPreset(0);
    EXPECT_EQ(rig.paint(1, {841.89, 1190.55}).find(QString(QChar(0x4E00)))->font.pixelSize(), 26);
}

TEST(GlyphAtlas, ColourFontsDrawImageCells)
{
    LayoutRig rig;
    rig.catalog.rows << kt::fontRow(QStringLiteral("Noto Color Emoji"), layoutFixture("generated/colr-cpal.ttf"));
    rig.catalog.glyphsByRow[0] = hexGlyphs(30);
    rig.ctrl.openForGlyphs(0);
    auto& page = rig.paint(1, kA4);
    EXPECT_EQ(page.images.size(), 30u);
    EXPECT_EQ(countPrefix(page, QStringLiteral("4E")), 30);  // captions stay text
}

TEST(Waterfall, PortraitRows)
{
    LayoutRig rig;
    rig.catalog.rows << kt::fontRow(QStringLiteral("DejaVu Sans"), layoutFixture("fonts/DejaVuSans.ttf"));
    rig.ctrl.setLayoutPreset(1);
    rig.ctrl.setPreviewText(QString());
    rig.ctrl.openForFont(0);
    auto& page = rig.paint(1, kA4);
    EXPECT_EQ(countPrefix(page, QStringLiteral("Sphinx of black quartz, judge my vow.")), 10);
    EXPECT_TRUE(page.strings().contains(QStringLiteral("WATERFALL SCALE · BOOK")));
    // Row heights follow size + 12 over 631.89 pt: 125.4 for 64 pt, 98.99 for 48 pt.
    const auto* r64 = page.find(QStringLiteral("64 PT"));
    const auto* r48 = page.find(QStringLiteral("48 PT"));
    ASSERT_TRUE(r64 && r48);
    EXPECT_NEAR(r48->origin.y() - r64->origin.y(), (125.4 + 98.99) / 2, 0.6);
    const auto* r7 = page.find(QStringLiteral("7 PT"));
    const auto* r9 = page.find(QStringLiteral("9 PT"));
    ASSERT_TRUE(r7 && r9);
    EXPECT_NEAR(r7->origin.y() - r9->origin.y(), (31.3 + 34.66) / 2, 0.6);
}

TEST(Waterfall, GlyphSamplesTitlesAndLandscape)
{
    LayoutRig rig;
    QVariantMap emoji = kt::fontRow(QStringLiteral("Noto Color Emoji"), layoutFixture("generated/colr-cpal.ttf"));
    QVariantMap longName = kt::fontRow(
        QStringLiteral("An Extraordinarily Long Family Name That Keeps Going And Going Across The Whole Page Until "
                       "The Title Box Can No Longer Hold It At Any Size Sans Display"),
        layoutFixture("fonts/DejaVuSans.ttf"));
    rig.catalog.rows << emoji << longName;
    rig.catalog.glyphsByRow[0] = kt::glyphList(100, 0x2600);
    rig.ctrl.setLayoutPreset(1);
    rig.ctrl.openForFont(0);
    rig.paint(1, kA4);
    QStringList first28;
    for (int i = 0; i < 28; ++i)
        first28 << QString(QChar(char16_t(0x2600 + i)));
    EXPECT_TRUE(rig.colourTexts.contains(first28.join(QLatin1Char(' '))));

    rig.ctrl.openForFont(1);
    auto& portrait = rig.paint(1, kA4);
    const kt::RecordedText* title = nullptr;
    for (const auto& t : portrait.texts)
        if (!title && t.text.startsWith(QStringLiteral("An ")))
            title = &t;  // the title comes before the info panel's value
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->font.pixelSize(), 18);

    rig.ctrl.setOrientation(1);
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
    rig.ctrl.openForTargets(0, {longName, kt::fontRow(QStringLiteral("Cantarell"), layoutFixture("fonts/Cantarell-Regular.otf"))},
                            QStringLiteral("Two"));
    EXPECT_EQ(rig.ctrl.pageCount(), 2);
    EXPECT_TRUE(rig.paint(2, kA4).strings().contains(QStringLiteral("Font Family")));
    EXPECT_TRUE(rig.device->engine.strings().contains(QStringLiteral("Cantarell")));
}

}  // namespace
