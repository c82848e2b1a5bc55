// The plain letter pieces of the matcher: raster normalisation, crop
// clamping, Otsu and polarity, column runs, shape picking and its size cap,
// reading order and the letters of a word.
#include "matcher/GlyphSegmentation.h"
#include "matcher/MatcherNotices.h"

#include <QColorSpace>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace GlyphSegmentation;

// Grid columns set in one raster row (bit 63 = column 0).
std::vector<int> columnsOf(uint64_t row)
{
    // Columns come out in ascending order, so front and back are the left and right ends of the
    // ink.
    std::vector<int> out;
    for (int c = 0; c < 64; ++c)
        if (row & (1ull << (63 - c)))
            out.push_back(c);
    return out;
}

Mask solid(int w, int h)
{
    return Mask{w, h, std::vector<uint8_t>(std::size_t(w) * std::size_t(h), 1)};
}

TEST(GlyphRasterTest, LongerSideSpans48CellsCentred)
{
    struct Case {
        const char* name;
        int w, h;
        int firstRow, lastRow, firstColumn, lastColumn;
    };
    // The 50 by 100 box shrinks by 0.48 to 24 by 48, leaving (64 - 24) / 2 = 20 empty columns on
    // the left. The 4 by 1 stroke grows by 12 to 48 by 12, leaving 26 rows above it.
    const Case cases[] = {
        {"tall box 50x100", 50, 100, 8, 55, 20, 43},
        {"stroke 4x1", 4, 1, 26, 37, 8, 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GlyphRaster raster = normaliseMask(solid(c.w, c.h));
        int first = -1, last = -1;
        for (int r = 0; r < 64; ++r)
            if (raster[std::size_t(r)]) {
                if (first < 0)
                    first = r;
                last = r;
            }
        EXPECT_EQ(first, c.firstRow);
        EXPECT_EQ(last, c.lastRow);
        // The shapes are solid rectangles, so one row stands for the rest. Comparing the number of
        // columns with the span also rules out gaps.
        const auto cols = columnsOf(raster[std::size_t(c.firstRow)]);
        ASSERT_FALSE(cols.empty());
        EXPECT_EQ(cols.front(), c.firstColumn);
        EXPECT_EQ(cols.back(), c.lastColumn);
        EXPECT_EQ(int(cols.size()), c.lastColumn - c.firstColumn + 1);
    }
}

QImage decodedPreview(const QString& url)
{
    // A preview in another form gives a null image, which then fails the size check of the caller.
    // The fixed pixel format lets colour and alpha be compared directly.
    const QString prefix = QStringLiteral("data:image/png;base64,");
    if (!url.startsWith(prefix))
        return {};
    QImage image;
    image.loadFromData(QByteArray::fromBase64(url.mid(prefix.size()).toLatin1()), "PNG");
    return image.convertToFormat(QImage::Format_ARGB32);
}

TEST(GlyphRasterTest, RefreshFromPointsGivesBoxAndPreview)
{
    ExtractedGlyph glyph;
    // Both ends count, so columns 10 to 12 and rows 20 to 23 make a box of 3 by 4. Relative to its
    // corner the ink lies at (0, 0), (2, 0) and (2, 3).
    glyph.points = {{10, 20}, {12, 20}, {12, 23}, {10, 20}};  // a repeated point is harmless
    refreshGlyphRaster(glyph);
    EXPECT_EQ(glyph.box, QRect(10, 20, 3, 4));
    // The preview is opaque black on the points and transparent elsewhere.
    const QImage preview = decodedPreview(glyph.previewDataUrl);
    ASSERT_EQ(preview.size(), QSize(3, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) {
            const bool ink = (y == 0 && (x == 0 || x == 2)) || (y == 3 && x == 2);
            EXPECT_EQ(preview.pixel(x, y), ink ? qRgba(0, 0, 0, 255) : qRgba(0, 0, 0, 0)) << x << "," << y;
        }
    // A glyph that loses its last point must not keep the box, preview or raster of its earlier
    // shape.
    glyph.points.clear();
    refreshGlyphRaster(glyph);
    EXPECT_TRUE(glyph.box.isNull());
    EXPECT_TRUE(glyph.previewDataUrl.isEmpty());
    EXPECT_EQ(glyph.bitmap, GlyphRaster{});
}

TEST(CropClampTest, RoundsWidensAndCuts)
{
    struct Case {
        const char* name;
        double x, y, w, h;
        QRect expected;
    };
    // A side is at least 4 pixels. A width reaching past the image is cut at its edge, 100 - 10 =
    // 90, while a negative origin moves to 0 and keeps the full size: 20, not 15. In the last row
    // 2.5 becomes 3, 3.5 becomes 4, 10.5 becomes 11 and 10.4 becomes 10.
    const Case cases[] = {
        {"3x3 at the corner widens to 4x4", 0, 0, 3, 3, QRect(0, 0, 4, 4)},
        {"wider than the image is cut", 10, 0, 500, 50, QRect(10, 0, 90, 50)},
        {"negative origin is kept inside", -5, -5, 20, 20, QRect(0, 0, 20, 20)},
        {"halves round away from zero", 2.5, 3.5, 10.5, 10.4, QRect(3, 4, 11, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clampCrop(c.x, c.y, c.w, c.h, 100, 80), c.expected);
    }
}

QImage canvas(int w, int h, QColor background)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(background);
    return image;
}

TEST(SegmentCropTest, ColumnRunsBecomeLetters)
{
    // Black bars on white: two letters, a 2-column sliver, a 2-row letter.
    QImage image = canvas(100, 40, Qt::white);
    QPainter p(&image);
    p.fillRect(10, 5, 8, 30, Qt::black);   // letter
    p.fillRect(30, 10, 6, 20, Qt::black);  // letter
    p.fillRect(50, 5, 2, 30, Qt::black);   // 2 columns: dropped
    p.fillRect(70, 20, 10, 2, Qt::black);  // 2 rows: dropped
    p.end();
    // The origin is added to every position, so the bar at (10, 5) is reported at (110, 205).
    // Callers use this to get image coordinates from a crop.
    const Segmentation found = segmentCrop(image, QPoint(100, 200), false);
    ASSERT_EQ(found.glyphs.size(), 2u);
    EXPECT_EQ(found.glyphs[0].box, QRect(110, 205, 8, 30));
    EXPECT_EQ(found.glyphs[1].box, QRect(130, 210, 6, 20));
    // The points are all ink pixels of the letter, not its outline.
    EXPECT_EQ(found.glyphs[0].points.size(), 8u * 30u);
}

TEST(SegmentCropTest, PolarityFollowsTheBorder)
{
    // White letters on pure black: the border sits exactly at the threshold,
    // in the dark class, so the ink is bright.
    QImage image = canvas(60, 40, Qt::black);
    QPainter p(&image);
    p.fillRect(10, 5, 10, 30, Qt::white);
    p.end();
    const Segmentation found = segmentCrop(image, QPoint(), false);
    ASSERT_EQ(found.glyphs.size(), 1u);
    EXPECT_EQ(found.glyphs[0].box, QRect(10, 5, 10, 30));
    // Inverted: the black ground becomes the ink, one run over the width.
    const Segmentation inverted = segmentCrop(image, QPoint(), true);
    ASSERT_EQ(inverted.glyphs.size(), 1u);
    // The columns of the former letter still hold ink, 5 rows above it and 5 below, so the run is
    // not broken there and the box covers the whole image.
    EXPECT_EQ(inverted.glyphs[0].box, QRect(0, 0, 60, 40));
}

TEST(SegmentCropTest, UniformAndThinCropsGiveNothingOrOneRun)
{
    // One grey level leaves nothing to tell ink from ground, so a blank crop gives an empty list.
    EXPECT_TRUE(segmentCrop(canvas(50, 30, Qt::white), QPoint(), false).glyphs.empty());
    // No column with 2 ink pixels: the whole width is one run, which still
    // needs 3 ink rows.
    QImage dots = canvas(40, 30, Qt::white);
    // Every third column gets one dot. As x runs over multiples of 3, x % 9 is 0, 3 or 6, so the
    // dots lie in rows 5, 8 and 11: just the three ink rows that a run needs.
    for (int x = 0; x < 40; x += 3)
        dots.setPixel(x, 5 + (x % 9), qRgb(0, 0, 0));
    const Segmentation found = segmentCrop(dots, QPoint(), false);
    ASSERT_EQ(found.glyphs.size(), 1u);
    EXPECT_EQ(found.glyphs[0].box.left(), 0);
    EXPECT_EQ(found.glyphs[0].box.width(), 40);
}

TEST(SegmentCropTest, AnAreaReadInPlaceGivesWhatItsCopyGives)
{
    // A noisy colour photograph of coloured bars in a wide-gamut colour
    // space: the grey levels, ink, positions and previews of an area read in
    // place must be those of a copy of that area.
    QImage image(160, 90, QImage::Format_RGB32);
    // The fixed seed gives the same picture in each run, which the letter counts below depend on.
    QRandomGenerator random(5);
    const int red = int(random.bounded(256u)), green = int(random.bounded(256u)), blue = int(random.bounded(256u));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random.bounded(40u)) - 20;
            image.setPixel(x, y, qRgb(std::clamp(red + noise - x / 4, 0, 255), std::clamp(green + noise, 0, 255),
                                      std::clamp(blue + y / 2 + noise, 0, 255)));
        }
    QPainter p(&image);
    // Nine bars 17 pixels apart, with widths of 5 to 8 and growing heights. The last covers
    // columns 140 to 144 and ends at row 87, so all of them fit into the image.
    for (int i = 0; i < 9; ++i)
        p.fillRect(4 + i * 17, 10 + (i % 3) * 7, 5 + i % 4, 40 + i * 3,
                   QColor(int(random.bounded(256u)), int(random.bounded(256u)), int(random.bounded(256u))));
    p.end();
    // The colour space decides the grey levels, and here the letters.
    const std::size_t lettersInSrgb = segmentCrop(image, QPoint(), false).glyphs.size();
    // Setting the colour space leaves the pixel values as they are and changes only how they are
    // read. The assertion makes sure that it matters for this picture; otherwise an area read that
    // ignored it would pass unnoticed.
    image.setColorSpace(QColorSpace::AdobeRgb);
    ASSERT_NE(segmentCrop(image, QPoint(), false).glyphs.size(), lettersInSrgb);

    struct Case {
        const char* name;
        QRect area;
    };
    // The edge cases end exactly at the image border, 40 + 120 = 160 and 30 + 60 = 90, where
    // reading one pixel too far would leave the image. The last case is the smallest crop that
    // clampCrop gives.
    const Case cases[] = {
        {"inside", QRect(13, 7, 101, 61)},
        {"touching the right and bottom edges", QRect(40, 30, 120, 60)},
        {"the whole image", image.rect()},
        {"4 by 4 in a corner", QRect(156, 0, 4, 4)},
    };
    for (const Case& c : cases)
        for (const bool inverted : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (inverted ? ", inverted" : ""));
            // Both calls get the same origin, the place of the area plus a shift. Adding the
            // area's own position a second time in the in-place call would show in the boxes.
            const QPoint origin = c.area.topLeft() + QPoint(1000, 2000);
            const Segmentation copied = segmentCrop(image.copy(c.area), origin, inverted);
            const Segmentation inPlace = segmentCrop(image, c.area, origin, inverted);
            // Must be fatal: the loop indexes both lists with the length of one.
            ASSERT_EQ(inPlace.glyphs.size(), copied.glyphs.size());
            for (std::size_t i = 0; i < copied.glyphs.size(); ++i) {
                EXPECT_EQ(inPlace.glyphs[i].box, copied.glyphs[i].box);
                EXPECT_EQ(inPlace.glyphs[i].points, copied.glyphs[i].points);
                EXPECT_EQ(inPlace.glyphs[i].bitmap, copied.glyphs[i].bitmap);
                // Previews are compared as decoded pixels, so a different PNG encoding of the same
                // picture would not count as a difference.
                EXPECT_EQ(decodedPreview(inPlace.glyphs[i].previewDataUrl),
                          decodedPreview(copied.glyphs[i].previewDataUrl));
            }
            // Guards against two empty lists agreeing. It applies to the three areas wider than
            // 100 pixels and not to the 4 by 4 corner.
            if (!inverted && c.area.width() > 100) {
                EXPECT_GE(copied.glyphs.size(), 5u);
            }
        }
}

TEST(OtsuTest, SplitsTwoLevelsAndBorderMean)
{
    QImage grey(10, 10, QImage::Format_Grayscale8);
    grey.fill(200);
    for (int y = 3; y < 7; ++y)
        for (int x = 3; x < 7; ++x)
            grey.scanLine(y)[x] = 40;
    const int t = otsuThreshold(grey);
    // The threshold itself belongs to the dark class, so any value from 40 to 199 separates the
    // two levels and the test does not ask for one in particular.
    EXPECT_GE(t, 40);
    EXPECT_LT(t, 200);
    // The dark square covers rows and columns 3 to 6 and does not touch the border, so the mean is
    // exactly the ground level.
    EXPECT_DOUBLE_EQ(borderMean(grey), 200.0);
}

TEST(PickShapeTest, SizeCapOfThePart)
{
    // The cap is not one fixed share of the area. 40000 and 10000 pixels give 88 percent, 35200
    // and 8800, but 30600 pixels give 30100, which is 500 below the area and more than its 88
    // percent, 26928.
    EXPECT_EQ(pickSizeCap(200 * 200), 35200);
    EXPECT_EQ(pickSizeCap(180 * 170), 30100);
    EXPECT_EQ(pickSizeCap(100 * 100), 8800);
}

TEST(PickShapeTest, RegionsBySizeAndColour)
{
    struct Case {
        const char* name;
        int inkPixels;
        PickResult::Status status;
    };
    const Case cases[] = {
        {"4 pixels accepted", 4, PickResult::Picked},
        {"3 pixels too small", 3, PickResult::TooSmall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = canvas(20, 20, Qt::white);
        // The ink is a single row of touching pixels, clicked at its left end, so the region has
        // to be exactly that row.
        for (int i = 0; i < c.inkPixels; ++i)
            image.setPixel(5 + i, 5, qRgb(0, 0, 0));
        const PickResult r = pickShape(image, nullptr, 5, 5, 32);
        EXPECT_EQ(r.status, c.status);
        // A refused pick returns no points, so a caller cannot use part of a region by mistake.
        EXPECT_EQ(int(r.region.size()), c.status == PickResult::Picked ? c.inkPixels : 0);
    }
    // A click on the background of a 200 x 200 image hits the cap.
    QImage big = canvas(200, 200, Qt::white);
    EXPECT_EQ(pickShape(big, nullptr, 100, 100, 32).status, PickResult::TooLarge);
    // Columns run from 0 to 199, so 200 is the first one outside.
    EXPECT_EQ(pickShape(big, nullptr, 200, 5, 32).status, PickResult::Outside);
}

TEST(PickShapeTest, SeedsFromTheBrighterNeighbourAndCapsTolerance)
{
    // A mid-bright click beside a white block seeds on the white block.
    QImage image = canvas(30, 30, Qt::black);
    QPainter p(&image);
    p.fillRect(10, 10, 5, 5, Qt::white);
    p.end();
    // The pixel touches the left edge of the block, and with a tolerance of 1 a fill started from
    // its own grey of 150 could not enter the white.
    image.setPixel(9, 12, qRgb(150, 150, 150));
    const PickResult r = pickShape(image, nullptr, 9, 12, 1);
    ASSERT_EQ(r.status, PickResult::Picked);
    // 25 is the block of 5 by 5 alone; the clicked pixel is not part of the region.
    EXPECT_EQ(r.region.size(), 25u);
    // Three white pixels touch the click, in rows 11 to 13. The region begins with the uppermost,
    // a diagonal neighbour, so the choice among equally bright ones is pinned too.
    EXPECT_EQ(r.region.front(), QPoint(10, 11));
    // Tolerance 128 fills as 100 does.
    QImage ramp = canvas(40, 10, Qt::white);
    // The grey rises by 6 per column. Columns 17 to 21 have levels 102 to 126, between the two
    // tolerances, which is where a fill without the cap could go further.
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 10; ++y)
            ramp.setPixel(x, y, qRgb(x * 6, x * 6, x * 6));
    EXPECT_EQ(pickShape(ramp, nullptr, 0, 0, 128).region, pickShape(ramp, nullptr, 0, 0, 100).region);
}

TEST(ReadingOrderTest, LinesThenLeftToRight)
{
    struct Case {
        const char* name;
        std::vector<QRect> boxes;
        std::vector<int> order;
    };
    // The expected order lists indices into boxes. In the first row both boxes end at the same
    // height and form one line, so the left one leads although it is second. In the third, boxes 2
    // and 3 differ by 2 pixels in height and still share the upper line, read as 3 then 2.
    const Case cases[] = {
        {"one line, second 30% taller", {QRect(50, 10, 20, 30), QRect(10, 1, 20, 39)}, {1, 0}},
        {"two lines, upper first", {QRect(10, 100, 20, 30), QRect(50, 10, 20, 30)}, {1, 0}},
        {"two lines, left within each",
         {QRect(60, 100, 10, 20), QRect(10, 100, 10, 20), QRect(60, 10, 10, 20), QRect(10, 12, 10, 20)},
         {3, 2, 1, 0}},
        {"single box", {QRect(0, 0, 5, 5)}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(computeReadingOrder(c.boxes), c.order);
    }
}

TEST(LettersTest, WholeCharactersWithFullCodePoints)
{
    // The literal is split because b is a hexadecimal digit and would otherwise be taken into the
    // last escape.
    const auto letters = lettersOf(QString::fromUtf8("\xF0\x9D\x90\x80" "b"));  // U+1D400 then b
    ASSERT_EQ(letters.size(), 2u);
    EXPECT_EQ(letters[0].codePoint, 0x1D400);
    // QString holds UTF-16, so this one character takes two units. Cutting the text by units would
    // split it into two halves.
    EXPECT_EQ(letters[0].text.size(), 2);
    EXPECT_EQ(letters[1].text, QStringLiteral("b"));
    EXPECT_EQ(firstCodePoint(QStringLiteral("ffi")), int('f'));
    // An empty text has no first character and gives 0, which is not a letter.
    EXPECT_EQ(firstCodePoint(QString()), 0);
}

// Every notice of the matcher that counts reads "1 letter", "1 font", "1
// candidate", never "1 fonts".
TEST(MatcherNotices, EveryCountTakesItsNoun)
{
    using namespace Kernova;
    // The function takes just the count, so notices with further arguments are wrapped in lambdas
    // that fix the others.
    struct Case {
        const char* name;
        std::function<QString(int)> text;
        const char* zero;
        const char* one;
        const char* two;
    };
    // In the shape row the total is n + 1, so its three texts count 1, 2 and 3 shapes and the
    // singular is in the zero column. The two forms of indexNoticeText show different arguments:
    // the third when fonts were added, the second when there was nothing to do. The 5 passed in
    // the first form must not appear in its text.
    const Case cases[] = {
        {"glyphs extracted", glyphsExtractedText, "Extracted 0 character glyphs", "Extracted 1 character glyph",
         "Extracted 2 character glyphs"},
        {"letters short", [](int n) { return letterShortfallText(n, 3, QStringLiteral("Hop")); },
         "Found 0 letters for the 3 of \"Hop\": adjust the crop, or pick or remove letters",
         "Found 1 letter for the 3 of \"Hop\": adjust the crop, or pick or remove letters",
         "Found 2 letters for the 3 of \"Hop\": adjust the crop, or pick or remove letters"},
        {"shape merged", [](int n) { return shapeMergedText(4, n + 1); }, "Merged shape into Letter #4 (1 shape total)",
         "Merged shape into Letter #4 (2 shapes total)", "Merged shape into Letter #4 (3 shapes total)"},
        {"match complete", matchCompleteText, "Visual match complete (0 candidates)", "Visual match complete (1 candidate)",
         "Visual match complete (2 candidates)"},
        {"matches found", matchesFoundText, "Found 0 matching fonts", "Found 1 matching font", "Found 2 matching fonts"},
        {"index built", [](int n) { return indexStatusText(false, n); }, "Indexing complete! 0 fonts ready for instant matching.",
         "Indexing complete! 1 font ready for instant matching.", "Indexing complete! 2 fonts ready for instant matching."},
        {"index already built", [](int n) { return indexStatusText(true, n); },
         "All fonts are already indexed! (0 fonts ready for instant matching)",
         "All fonts are already indexed! (1 font ready for instant matching)",
         "All fonts are already indexed! (2 fonts ready for instant matching)"},
        {"fonts indexed", [](int n) { return indexNoticeText(false, 5, n); }, "Pre-indexed 0 new fonts for Warp Speed matching",
         "Pre-indexed 1 new font for Warp Speed matching", "Pre-indexed 2 new fonts for Warp Speed matching"},
        {"nothing to index", [](int n) { return indexNoticeText(true, n, 0); }, "All fonts are already indexed! (0 fonts ready)",
         "All fonts are already indexed! (1 font ready)", "All fonts are already indexed! (2 fonts ready)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text(0), QString::fromUtf8(c.zero));
        EXPECT_EQ(c.text(1), QString::fromUtf8(c.one));
        EXPECT_EQ(c.text(2), QString::fromUtf8(c.two));
    }
}

}  // namespace
