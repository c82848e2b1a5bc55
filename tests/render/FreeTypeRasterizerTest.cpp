/*
 * Draws short texts with renderSpecimenFreeType and judges the images that come back by size,
 * pixel format, ink position and pixel colour. Calls mostly go through a small helper that fixes
 * the line height, and results are held either against bounds or against a second render of the
 * same text. Failing input is expected as a null image. The tests share no fixture, and the one
 * that counts face loads runs on a thread of its own because that count is kept per thread.
 */
#include "render/FreeTypeRasterizer.h"
#include "render/SpecimenProbes.h"
#include "tests/render/RenderTestSupport.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

QImage render(const QString& font, const QString& text, int height = 72, int wrap = 0, bool glyph = false,
              const QColor& colour = QColor(0, 0, 0), const QColor& background = QColor(), bool italic = false)
{
    // The line height stays at 1.35 here, so a test that varies it has to call the renderer
    // directly. The glyph flag goes last, after the background.
    return renderSpecimenFreeType(font, text, height, {}, wrap, 0, colour, 1.35f, 0, italic, background, glyph);
}

const QString dejaVu() { return fixture("fonts/DejaVuSans.ttf"); }

}  // namespace

TEST(FreeTypeRasterizer, SizesOfOneLineGlyphCellAndWrappedLayouts)
{
    struct Case {
        const char* name;
        QImage image;
        int width;  // 0: between 80 and 3200
        int height; // 0: at least 72
    };
    // The first two cases pass height 0, so their 72 comes from the renderer's default and not
    // from the helper's.
    const Case cases[] = {
        {"height 0 is 72", render(dejaVu(), QStringLiteral("Hello"), 0), 0, 72},
        {"glyph cell is square", render(dejaVu(), QStringLiteral("A"), 0, 0, true), 72, 72},
        {"wrapped keeps the wrap width", render(dejaVu(), QStringLiteral("Hello world"), 72, 300), 300, 0},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.image.isNull()) << c.name;
        if (c.height)
            EXPECT_EQ(c.image.height(), c.height) << c.name;
        else
            EXPECT_GE(c.image.height(), 72) << c.name;
        if (c.width)
            EXPECT_EQ(c.image.width(), c.width) << c.name;
        else
            EXPECT_TRUE(c.image.width() >= 80 && c.image.width() <= 3200) << c.name;
        EXPECT_FALSE(isBlankSpecimenImage(c.image, 1)) << c.name;
    }
    EXPECT_TRUE(render(QStringLiteral("/no/such/font.ttf"), QStringLiteral("A")).isNull());
    EXPECT_TRUE(render(fixture("README.md"), QStringLiteral("A")).isNull()) << "not a font";
}

TEST(FreeTypeRasterizer, BlankLinesBetweenParagraphsLeaveNoEmptyLine)
{
    // A wrap width of 400 is far wider than either letter, so only the newlines can break the
    // text.
    const QImage image = render(dejaVu(), QStringLiteral("a\n\nb"), 72, 400);
    const auto bands = inkRowBands(image);
    ASSERT_EQ(bands.size(), 2u);
    // The second line's ink starts about one line step (1.35 em plus) below the first, not two.
    const int step = bands[1].first - bands[0].first;
    EXPECT_GT(step, 40);
    EXPECT_LT(step, 100);
}

TEST(FreeTypeRasterizer, MissingCommaComesFromTheFallbackInOrange)
{
    // On an opaque white ground the glyphs' solid pixels keep their plain colour and can be
    // counted by it. The comma is tiny, hence a threshold of 10 against 100 for the two letters.
    const QImage image = render(fixture("generated/arabic-beh.ttf"), QStringLiteral("A,A"), 72, 0, false,
                                QColor(0, 0, 0), QColor(255, 255, 255));
    EXPECT_GT(countPixels(image, near(kFallbackGlyphColour, 10)), 10);
    EXPECT_GT(countPixels(image, near(qRgb(0, 0, 0), 10)), 100) << "the font's own letters stay in the text colour";
}

TEST(FreeTypeRasterizer, VariationSelectorAfterASymbolTheFontHas)
{
    // U+FE0F only selects a presentation of the heart before it and has no shape of its own; it
    // must not cost the heart its glyph.
    const QString heart = QString(QChar(0x2764)) + QChar(0xFE0F);
    EXPECT_FALSE(isBlankSpecimenImage(render(dejaVu(), heart, 72, 0, true), 2));
}

TEST(FreeTypeRasterizer, ColoursAndBackgrounds)
{
    // An invalid text colour draws in slate; alpha 254 is not an opaque background.
    const QImage slate = render(dejaVu(), QStringLiteral("H"), 72, 0, false, QColor(), QColor(255, 255, 255, 254));
    EXPECT_EQ(slate.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_GT(countPixels(slate, near(qRgb(15, 23, 42), 2)), 50);
    const QImage opaque = render(dejaVu(), QStringLiteral("H"), 72, 0, false, QColor(200, 0, 0), QColor(0, 0, 255));
    EXPECT_EQ(opaque.format(), QImage::Format_RGB32);
    EXPECT_GT(countPixels(opaque, near(qRgb(200, 0, 0), 2)), 50);
    EXPECT_GT(countPixels(opaque, near(qRgb(0, 0, 255), 2)), 1000);
}

TEST(FreeTypeRasterizer, ItalicIsDroppedAgainAndTheFaceIsReused)
{
    // A fresh thread, so the face cache starts empty.
    QImage upright, slanted, uprightAgain;
    // Starts at -1 so that a worker that never stored its count cannot pass for one load.
    int loads = -1;
    QThread* worker = QThread::create([&] {
        upright = render(dejaVu(), QStringLiteral("Il"));
        slanted = render(dejaVu(), QStringLiteral("Il"), 72, 0, false, QColor(0, 0, 0), QColor(), true);
        uprightAgain = render(dejaVu(), QStringLiteral("Il"));
        loads = freeTypeFaceLoadsOnThisThread();
    });
    worker->start();
    ASSERT_TRUE(worker->wait(30000));
    delete worker;
    // One load for three renders means the slanted one used the same face, so a slant left on it
    // would show in the third image.
    EXPECT_EQ(loads, 1);
    EXPECT_NE(upright, slanted);
    EXPECT_EQ(upright, uprightAgain);
}

TEST(FreeTypeRasterizer, WrappedRightToLeftParagraphsStartAtTheRight)
{
    // A one-letter word, then a long word: read from the right, the short
    // word stands right, so the gap between the words lies right of the middle.
    const QString beh(QChar(0x0628));
    const QImage image =
        render(dejaVu(), beh + QLatin1Char(' ') + beh.repeated(10), 72, 800).convertToFormat(QImage::Format_ARGB32);
    // A column counts as inked when at least one of its rows is.
    std::vector<bool> column(size_t(image.width()), false);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (inked(image.pixel(x, y)))
                column[size_t(x)] = true;
    const int left = int(std::find(column.begin(), column.end(), true) - column.begin());
    // Turns the reverse search into a forward index: with 12 columns and the last ink in column 9,
    // the distance to rend is 10, less one gives 9.
    const int right = int(column.rend() - std::find(column.rbegin(), column.rend(), true)) - 1;
    // A gapStart of -1 means no gap is open. Column `right` is inked, so every gap is closed
    // inside the loop; a blank image skips the loop and fails on bestLength 0.
    int gapStart = -1, bestStart = -1, bestLength = 0;
    for (int x = left; x <= right; ++x) {
        if (!column[size_t(x)] && gapStart < 0)
            gapStart = x;
        if (column[size_t(x)] && gapStart >= 0) {
            if (x - gapStart > bestLength) {
                bestLength = x - gapStart;
                bestStart = gapStart;
            }
            gapStart = -1;
        }
    }
    ASSERT_GT(bestLength, 5);
    EXPECT_GT(bestStart, (left + right) / 2);
}

TEST(FreeTypeRasterizer, LineHeightBoundsAreExclusiveAndDoubleSizeFontsKeepTheirSize)
{
    const QString text = QStringLiteral("one two three four five six seven eight");
    const auto wrapped = [&](float lineHeight) {
        return renderSpecimenFreeType(dejaVu(), text, 48, {}, 200, 0, QColor(0, 0, 0), lineHeight, 0, false, QColor(),
                                      false);
    };
    const QImage standard = wrapped(1.35f);
    // The limits 0.5 and 4.0 themselves are refused and give the same image as 1.35.
    EXPECT_EQ(wrapped(0.5f), standard);
    EXPECT_EQ(wrapped(4.0f), standard);
    // Without this check the two equalities above would also hold if the line height were ignored.
    EXPECT_LT(wrapped(1.0f).height(), standard.height());

    const auto dir = makeTempDir("double");
    // The bytes are those of DejaVu Sans, so only the file name can set this font apart.
    const QString rubik = QString::fromStdString((dir / "Rubik Lines-Regular.ttf").string());
    ASSERT_TRUE(QFile::copy(dejaVu(), rubik));
    EXPECT_EQ(render(rubik, QStringLiteral("Abc")).height(), 72);
    EXPECT_EQ(render(rubik, QStringLiteral("Abc"), 72, 300).width(), 300);
}

TEST(FreeTypeRasterizer, WebFontsDrawLikeTheFontTheyWrap)
{
    const QImage plain = render(fixture("fonts/Cantarell-Regular.otf"), QStringLiteral("Hamburgefonts"));
    const int ink = countPixels(plain, inked);
    // Keeps two blank images from matching, and makes the tolerance below at least 6 pixels.
    ASSERT_GT(ink, 300);
    for (const char* web : {"generated/web-cantarell.woff", "generated/web-cantarell.woff2"}) {
        const QImage image = render(fixture(web), QStringLiteral("Hamburgefonts"));
        ASSERT_FALSE(image.isNull()) << web;
        EXPECT_EQ(image.size(), plain.size()) << web;
        // Allows 2 % either way: 1000 inked pixels may differ by 20.
        EXPECT_NEAR(countPixels(image, inked), ink, ink / 50) << web;
    }
}
