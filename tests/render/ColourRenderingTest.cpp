/*
 * Renders fixture fonts with colour glyphs and checks the pixels that come out. Two small helpers
 * fix the size, colour and other settings for the FreeType and layout rasterisers, so one set of
 * expectations can run over both; other tests go through renderSpecimenImage or load single glyphs
 * straight from a FreeType face. The last test leaves rendering aside and checks the gzip inflater
 * on data it compresses itself.
 */
#include "render/ColorSpecimen.h"
#include "render/FreeTypeRasterizer.h"
#include "render/GlyphPainter.h"
#include "render/LayoutRasterizer.h"
#include "render/SpecimenProbes.h"
#include "render/SpecimenRenderer.h"
#include "render/SvgGlyphDocuments.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/TestSpecimenEngines.h"

#include <QFile>

#include <zlib.h>

#include <gtest/gtest.h>

using Kernova::Test::testSpecimenEngines;

using namespace Kernova;
using namespace Kernova::Test;

namespace {

QImage freeType(const QString& font, const QString& text)
{
    return renderSpecimenFreeType(font, text, 72, {}, 0, 0, QColor(0, 0, 0), 1.35f, 0, false, QColor(), false);
}

QImage layout(const QString& font, const QString& text)
{
    return testSpecimenEngines().layout.render(font, text, 72, 0, 0, QColor(0, 0, 0), 1.35f, 0, false, QColor(), false).image;
}

// Mean x of the pixels matching `match`.
double meanX(const QImage& source, const std::function<bool(QRgb)>& match)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (match(image.pixel(x, y))) {
                sum += x;
                ++n;
            }
    return n ? sum / n : -1;
}

}  // namespace

TEST(ColourGlyphs, BitmapEmojiRenderInColourOnBothRasterisers)
{
    // Both code points lie above U+FFFF, so QString holds them as four UTF-16 units, two surrogate
    // pairs.
    const QString smile = QString::fromUcs4(U"\U0001F600\U0001F680");
    for (const QImage& image : {freeType(kEmojiFont, smile), layout(kEmojiFont, smile)}) {
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.height(), 72);
        EXPECT_TRUE(showsColour(image));
        EXPECT_FALSE(isBlankSpecimenImage(image, 4));
    }
}

TEST(ColourGlyphs, ColrLayersUseTheirPaletteColours)
{
    for (const QImage& image : {freeType(fixture("generated/colr-v0-halves.ttf"), QStringLiteral("A")),
                                layout(fixture("generated/colr-v0-halves.ttf"), QStringLiteral("A"))}) {
        const auto red = near(qRgb(255, 0, 0), 10), blue = near(qRgb(0, 0, 255), 10);
        // Both counts matter to the comparison below: with no red at all meanX would give -1 and
        // still count as left of blue.
        EXPECT_GT(countPixels(image, red), 100);
        EXPECT_GT(countPixels(image, blue), 100);
        EXPECT_LT(meanX(image, red), meanX(image, blue)) << "red layer on the left, blue on the right";
    }
}

TEST(ColourGlyphs, ColrV1LinearGradientRunsFromRedToBlue)
{
    const QImage image = freeType(fixture("generated/colrv1-gradient.ttf"), QStringLiteral("A"))
                             .convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(image.isNull());
    // Walk the row through the middle of the box from its first to last opaque pixel.
    const int y = image.height() / 2;
    // Only nearly opaque pixels count, which leaves out the antialiased edges whose colours are
    // blended.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) > 250) {
            if (first < 0)
                first = x;
            last = x;
        }
    // This also stops the test when no opaque pixel was found: both ends are then -1 and the
    // difference is 0, so no pixel is read at a bad position.
    ASSERT_GT(last - first, 30);
    // The samples sit one pixel inside each end. Over more than 30 pixels one step changes a
    // channel by about 8 at most, well within the limit of 35, and the middle should be an even
    // mix near 128.
    const QRgb left = image.pixel(first + 1, y), middle = image.pixel((first + last) / 2, y),
               right = image.pixel(last - 1, y);
    EXPECT_GT(qRed(left), 220);
    EXPECT_LT(qBlue(left), 35);
    EXPECT_GT(qBlue(right), 220);
    EXPECT_LT(qRed(right), 35);
    EXPECT_NEAR(qRed(middle), 128, 30);
    EXPECT_NEAR(qBlue(middle), 128, 30);
}

TEST(ColourGlyphs, SvgGlyphDocumentsRenderWithoutFetchingImages)
{
    const QImage plain = renderSpecimenImage(testSpecimenEngines(), fixture("generated/svg.ttf"), QStringLiteral("ABC"), 72, false, {}, 0, 0,
                                             QColor(0, 0, 0), 1.35f, 0, false, QColor(), false);
    EXPECT_GT(countPixels(plain, near(qRgb(0xcc, 0x00, 0x33), 10)), 100);

    // The glyph document points an <image> at this file; it must never show.
    QImage probe(64, 64, QImage::Format_ARGB32);
    // Pure red is kept for the probe, so a red pixel in the guarded image can only mean that the
    // file was loaded. It has to exist before the render, or the absence of red would prove
    // nothing.
    probe.fill(qRgb(255, 0, 0));
    ASSERT_TRUE(probe.save(QStringLiteral("/tmp/kernova-render-image-probe.png")));
    const QImage guarded = renderSpecimenImage(testSpecimenEngines(), fixture("generated/svg-external-image.ttf"), QStringLiteral("A"), 72,
                                               false, {}, 0, 0, QColor(0, 0, 0), 1.35f, 0, false, QColor(), false);
    QFile::remove(QStringLiteral("/tmp/kernova-render-image-probe.png"));
    // The green shows that the glyph document itself was drawn; without it an empty image would
    // pass the check for red.
    EXPECT_GT(countPixels(guarded, near(qRgb(0, 0xa0, 0), 10)), 100);
    EXPECT_EQ(countPixels(guarded, near(qRgb(255, 0, 0), 30)), 0);
}

TEST(ColourGlyphs, PaintGraphsThatLoopOrNestDeeplyStillRender)
{
    // Getting an image back is the whole check: a paint graph followed without a bound would not
    // return. Colours are not compared.
    const QImage image = freeType(fixture("generated/colrv1-loop.ttf"), QStringLiteral("ABC"));
    EXPECT_FALSE(image.isNull());
}

TEST(ColourGlyphs, ColrV1SweepGradientsAndHslModesFollowTheOpenTypeRules)
{
    // One 1000-unit square per glyph at 100 px: 0.1 px per unit, y up in the
    // font. A, B, C: red at 0 degrees to blue at 90 degrees around the
    // centre with pad, repeat and reflect; D: blue over red in the hue mode.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, fixture("generated/colrv1-paint-kinds.ttf").toUtf8().constData(), 0, &face), 0);
    // The size must be set before glyphs are loaded, since the sampling below counts on 0.1 px per
    // unit.
    ASSERT_GT(setFacePixelSize(face, 100), 0);
    const QRgb blue = qRgb(0, 0, 255), purple = qRgb(128, 0, 128);
    const QRgb tenth = qRgb(227, 0, 28), ninth = qRgb(28, 0, 227);  // t = 1/9 and 8/9
    struct Case {
        char glyph;
        int degrees;  // the point 300 units from the centre in this direction
        QRgb expected;
    };
    // t is degrees / 90. At 100 degrees t is 1.11: pad clamps it to 1 (blue), repeat wraps it to
    // 1/9, and reflect folds it back to 8/9. At 315 degrees t is 3.5, which repeat turns into 0.5
    // (purple) and pad into blue. At 190 degrees t is 2.11, which reflect brings to 1/9.
    const Case cases[] = {
        {'B', 45, purple}, {'B', 100, tenth}, {'B', 315, purple},
        {'A', 45, purple}, {'A', 10, tenth}, {'A', 100, blue}, {'A', 315, blue}, {'A', 80, ninth},
        {'C', 45, purple}, {'C', 100, ninth}, {'C', 190, tenth},
        // Hue of blue with the saturation and luminosity of red.
        {'D', 45, qRgb(54, 54, 255)}, {'D', 200, qRgb(54, 54, 255)},
    };
    for (const Case& c : cases) {
        const LoadedGlyph g = loadGlyph(face, FT_Get_Char_Index(face, FT_ULong(c.glyph)), 1.0, QColor(0, 0, 0));
        ASSERT_TRUE(g.drawable) << c.glyph;
        const QImage image = g.bitmap.image.convertToFormat(QImage::Format_ARGB32);
        const double radians = c.degrees * M_PI / 180.0;
        const double fx = 500 + 300 * std::cos(radians), fy = 500 + 300 * std::sin(radians);
        // Turns font units into bitmap pixels. At 45 degrees fx and fy are both about 712, so the
        // point is 71 px right of the origin and 71 px above the baseline. Rows count downwards
        // from the top, hence the subtraction from top; with a top of 100 that is row 29.
        const int px = int(fx * 0.1) - g.bitmap.left, py = g.bitmap.top - int(fy * 0.1);
        ASSERT_TRUE(image.valid(px, py)) << c.glyph << " " << c.degrees;
        const QRgb p = image.pixel(px, py);
        // Ten degrees move a channel by about 28, twice the tolerance, so neighbouring steps of
        // the sweep stay distinct.
        EXPECT_TRUE(near(c.expected, 14)(p)) << c.glyph << " at " << c.degrees << " degrees: " << qRed(p) << ","
                                             << qGreen(p) << "," << qBlue(p) << " alpha " << qAlpha(p);
    }


    // The face goes first: closing the library also destroys the faces it still holds.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

TEST(ColourGlyphs, GzipCompressedSvgDocumentsAreDrawnInBothPaths)
{
    // The SVG specimen route (the cards) and the FreeType path (the colour
    // mode's own rasteriser) both inflate the document and draw its green box
    // instead of the black outline.
    const QString font = fixture("generated/svg-gzip.ttf");
    const QImage specimen = renderSpecimenImage(testSpecimenEngines(), font, QStringLiteral("AA"), 72, false, {}, 0, 0, QColor(0, 0, 0),
                                                1.35f, 0, false, QColor(), false);
    const QImage own = freeType(font, QStringLiteral("AA"));
    for (const QImage& image : {specimen, own}) {
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(countPixels(image, near(qRgb(0, 0xa0, 0), 12)), 200);
        // The text colour is black, so falling back to the glyph outline would leave black pixels
        // here.
        EXPECT_EQ(countPixels(image, near(qRgb(0, 0, 0), 12)), 0) << "no plain outline";
    }
}

TEST(ColourGlyphs, GzipInflationIsCapped)
{
    // 1 MiB of zeros compresses to about a kilobyte; a smaller cap refuses it,
    // as it refuses a stream that is cut short.
    const QByteArray zeros(1 << 20, '\0');
    QByteArray gz;
    {
        z_stream s{};
        // 15 is the largest window, and adding 16 makes zlib write a gzip header and trailer
        // instead of its own.
        ASSERT_EQ(deflateInit2(&s, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
        // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can
        // complete the stream. The buffer is cut to the bytes really written afterwards.
        gz.resize(int(deflateBound(&s, uLong(zeros.size()))));
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        s.avail_in = uInt(zeros.size());
        s.next_out = reinterpret_cast<Bytef*>(gz.data());
        s.avail_out = uInt(gz.size());
        ASSERT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
        gz.resize(int(s.total_out));
        deflateEnd(&s);
    }
    const auto bytes = [](const QByteArray& b) {
        return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()));
    };
    // The cap is inclusive: 1,048,576 bytes fit a cap of 1,048,576, and a cap one byte lower gives
    // no value.
    ASSERT_EQ(inflateGzip(bytes(gz), 1 << 20), zeros);
    EXPECT_FALSE(inflateGzip(bytes(gz), (1 << 20) - 1).has_value());
    // The cap is large enough here, so only the missing end of the stream can cause the refusal.
    EXPECT_FALSE(inflateGzip(bytes(gz.left(gz.size() / 2)), 1 << 20).has_value());
}
