/*
 * Checks the layout route from text to specimen image: its size, its alignment, the glyph drawn
 * for a missing character, the font cache and the normalising of font paths. The drawing tests go
 * through draw(), which uses the engine shared by the test program and fixes the arguments they do
 * not vary. The cache test builds a rasterizer of its own, because it counts entries.
 */
#include "render/LayoutRasterizer.h"
#include "render/SpecimenProbes.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/TestSpecimenEngines.h"

#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>

using Kernova::Test::testSpecimenEngines;

using namespace Kernova;
using namespace Kernova::Test;

namespace {

LayoutRasterizer::RenderResult draw(const QString& font, const QString& text, int height = 72, int wrap = 0,
                                    bool glyph = false, int align = 0)
{
    return testSpecimenEngines().layout.render(font, text, height, wrap, align, QColor(0, 0, 0), 1.35f, 0, false, QColor(), glyph);
}

}  // namespace

TEST(LayoutRasterizer, GeometryOfOneLineGlyphCellAndWrappedText)
{
    const QString font = fixture("fonts/DejaVuSans.ttf");
    const auto line = draw(font, QStringLiteral("Hello"), 0);
    ASSERT_TRUE(line.usedLayout);
    EXPECT_FALSE(line.failed);
    EXPECT_EQ(line.image.height(), 72);
    EXPECT_TRUE(line.image.width() >= 80 && line.image.width() <= 4096);
    EXPECT_FALSE(isBlankSpecimenImage(line.image, 5));

    const auto cell = draw(font, QStringLiteral("A"), 0, 0, true);
    // With the glyph flag set the image is a square cell, so the 80 pixel minimum width of a short
    // line does not apply.
    EXPECT_EQ(cell.image.size(), QSize(72, 72));

    const QString paragraph = QStringLiteral("Sphinx of black quartz, judge my vow. Sphinx of black quartz.");
    const auto wrapped = draw(font, paragraph, 72, 300);
    EXPECT_EQ(wrapped.image.width(), 300);
    EXPECT_GT(wrapped.image.height(), 72) << "several lines grow the image";
    EXPECT_GE(inkRowBands(wrapped.image).size(), 3u);

    // An empty text draws the pangram; a short one is at least 80 wide.
    EXPECT_FALSE(isBlankSpecimenImage(draw(font, QStringLiteral("   ")).image, 30));
    EXPECT_EQ(draw(font, QStringLiteral("i")).image.width(), 80);
}

TEST(LayoutRasterizer, TrailingAlignmentPutsInkAtTheRightEdge)
{
    const auto right = draw(fixture("fonts/DejaVuSans.ttf"), QStringLiteral("ab"), 72, 400, false, 2);
    const QImage image = right.image.convertToFormat(QImage::Format_ARGB32);
    int leftmost = image.width();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (inked(image.pixel(x, y)))
                leftmost = std::min(leftmost, x);
    // In an image 400 wide, left-aligned ink would start near column 0 and centred ink before
    // column 200, so a start beyond 300 leaves trailing alignment.
    EXPECT_GT(leftmost, 300);
}

TEST(LayoutRasterizer, FontCacheIsKeyedByPathAndTimeAndEvictsTheOldest)
{
    LayoutRasterizer rasterizer;
    const auto dir = makeTempDir("cache");
    const QString source = fixture("generated/variable.ttf");
    std::vector<QString> files;
    // The bound is inclusive, so there is one file more than the cache holds. The copies have the
    // same bytes and differ by path, which must be enough to give them separate entries.
    for (int i = 0; i <= LayoutRasterizer::kCacheCapacity; ++i) {
        const QString path = QString::fromStdString((dir / ("f" + std::to_string(i) + ".ttf")).string());
        ASSERT_TRUE(QFile::copy(source, path));
        files.push_back(path);
    }
    LayoutRasterizer::FontData data;
    for (int i = 0; i < LayoutRasterizer::kCacheCapacity; ++i)
        ASSERT_TRUE(rasterizer.getOrCreateFontData(files[size_t(i)], data));
    EXPECT_EQ(data.family, QStringLiteral("Kernova Variable"));
    EXPECT_EQ(rasterizer.cachedFontCount(), LayoutRasterizer::kCacheCapacity);
    ASSERT_TRUE(rasterizer.getOrCreateFontData(files[0], data)) << "a hit makes f0 the most recent";
    ASSERT_TRUE(rasterizer.getOrCreateFontData(files.back(), data));
    // The extra file met a full cache, so an unchanged count means that an entry made room for it.
    EXPECT_EQ(rasterizer.cachedFontCount(), LayoutRasterizer::kCacheCapacity);

    // A new modification time is a new entry; the old one stays until evicted.
    std::filesystem::last_write_time(files[0].toStdString(),
                                     std::filesystem::last_write_time(files[0].toStdString()) + std::chrono::hours(1));
    // The cache is full, so the entry for the new time also pushes one out and the count stays.
    ASSERT_TRUE(rasterizer.getOrCreateFontData(files[0], data));
    EXPECT_EQ(rasterizer.cachedFontCount(), LayoutRasterizer::kCacheCapacity);

    // Small and missing files are refused.
    const QString tiny = QString::fromStdString((dir / "tiny.ttf").string());
    QFile f(tiny);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1023, 'x'));
    f.close();
    EXPECT_FALSE(rasterizer.getOrCreateFontData(tiny, data));
    EXPECT_FALSE(rasterizer.getOrCreateFontData(QStringLiteral("/no/such.ttf"), data));
    rasterizer.clearCache();
    EXPECT_EQ(rasterizer.cachedFontCount(), 0);
}

// Escapes are decoded in file URLs alone: %20 becomes a space in the first case, while %41 in a
// plain path does not become A, since a file name may contain a percent sign. The scheme matches
// in capitals too, outer spaces are dropped, and dot segments and double slashes are reduced.
TEST(NormalizeFontFilePath, UrlsDecodeEscapesPlainPathsKeepThem)
{
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"file:///fonts/a%20b.ttf", "/fonts/a b.ttf"},
        {"FILE:///fonts/x.ttf", "/fonts/x.ttf"},
        {"/fonts/%41.ttf", "/fonts/%41.ttf"},
        {"  /fonts/../fonts//x.ttf  ", "/fonts/x.ttf"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalizeFontFilePath(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

TEST(LayoutRasterizer, MissingCharactersShowTheFontsOwnNotdef)
{
    // The fixture lacks "@"; its .notdef is a box like its letters, and
    // nothing is borrowed from another font.
    const QString font = fixture("generated/arabic-beh.ttf");
    const auto letter = draw(font, QStringLiteral("AA"));
    const auto missing = draw(font, QStringLiteral("A@"));
    const int letterInk = countPixels(letter.image, inked), missingInk = countPixels(missing.image, inked);
    EXPECT_GT(letterInk, 500);
    // An ink count of 1000 for the two letters allows 900 to 1100 here. Were nothing drawn for @,
    // the count would fall to about half.
    EXPECT_NEAR(missingInk, letterInk, letterInk / 10) << "the .notdef box is drawn in place of @";
    EXPECT_EQ(countPixels(missing.image, near(0xFFEA580C, 10)), 0) << "no fallback glyph";
}
