/*
 * Checks the probes that judge an image, a font file or a text without drawing anything. Images
 * are built with an exact number of inked pixels, and a real font is patched byte by byte, so that
 * a threshold or a flag can be tested apart from the rest. Most tests are tables of cases, run
 * through a loop that names the failing case.
 */
#include "render/SpecimenProbes.h"
#include "tests/render/RenderTestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

// Inks pixels row by row from the top left: 165 pixels at width 49 fill three rows and 18 pixels
// of the fourth. The count must not exceed w * h. Black ink is the same premultiplied or not, so
// the alpha given is the alpha stored.
QImage transparentWithInk(int w, int h, int inkedPixels, int alpha)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int i = 0; i < inkedPixels; ++i)
        image.setPixel(i % w, i / w, qRgba(0, 0, 0, alpha));
    return image;
}

// The same in the other forms a picture takes: the grey of a stored
// specimen (ink as grey level) and a form read pixel by pixel.
QImage inForm(const QImage& image, QImage::Format format)
{
    // An ordinary conversion to grey would lose the ink, because black and transparent black both
    // become 0. The grey form is therefore written by hand, with the alpha as the level.
    if (format != QImage::Format_Grayscale8)
        return image.convertToFormat(format);
    QImage grey(image.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            grey.scanLine(y)[x] = uchar(qAlpha(image.pixel(x, y)));
    return grey;
}

// A copy of DejaVu Sans with its italic angle cleared and `fsSelection` set.
QString copyWithStyleBits(const std::filesystem::path& dir, uint16_t fsSelection)
{
    QFile in(fixture("fonts/DejaVuSans.ttf"));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    // Font files store numbers high byte first. The casts to uint8_t keep bytes of 0x80 and above
    // from being sign-extended where char is signed.
    const auto u16 = [&](int at) { return (uint8_t(bytes[at]) << 8) | uint8_t(bytes[at + 1]); };
    const auto u32 = [&](int at) { return uint32_t(u16(at)) << 16 | uint32_t(u16(at + 2)); };
    // The table count is at byte 4, and records of 16 bytes follow the 12 byte header, so record 2
    // starts at byte 44. The table's offset is 8 bytes into its record.
    for (int i = 0; i < u16(4); ++i) {
        const int rec = 12 + 16 * i;
        const QByteArray tag = bytes.mid(rec, 4);
        const uint32_t offset = u32(rec + 8);
        // Both patches overwrite bytes in place and keep the length, so the offsets of the other
        // tables remain valid.
        if (tag == "post")
            bytes.replace(int(offset) + 4, 4, QByteArray(4, '\0'));
        if (tag == "OS/2") {
            bytes[int(offset) + 62] = char(fsSelection >> 8);
            bytes[int(offset) + 63] = char(fsSelection & 0xFF);
        }
    }
    // The name is fixed, so a second call with the same folder overwrites the first copy; a copy
    // has to be probed before the next is made.
    const QString path = QString::fromStdString((dir / "styled.ttf").string());
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return path;
}

}  // namespace

// The ink needed grows with the text: 11 characters need 165 pixels, 15 for each, while 40
// characters need 300 and not 600. A pixel counts from alpha 16 up. Width matters too: 11
// characters in an image 48 wide are blank even when it is fully inked, but 49 is wide enough.
TEST(BlankSpecimenImage, InkThresholdsFollowTheTextLength)
{
    struct Case {
        const char* name;
        QImage image;
        int textLength;
        bool blank;
    };
    const Case cases[] = {
        {"null image", QImage(), 5, true},
        {"one pixel", transparentWithInk(1, 1, 1, 255), 1, true},
        {"transparent line", transparentWithInk(500, 72, 0, 0), 5, true},
        {"three faint pixels for two characters", transparentWithInk(500, 72, 3, 16), 2, false},
        {"three pixels at the ink limit", transparentWithInk(500, 72, 3, 15), 2, true},
        {"eleven characters in 48 pixels", transparentWithInk(48, 72, 48 * 72, 255), 11, true},
        {"eleven characters need 165 pixels", transparentWithInk(49, 72, 164, 255), 11, true},
        {"165 pixels are enough", transparentWithInk(49, 72, 165, 255), 11, false},
        {"long texts need 300", transparentWithInk(500, 72, 299, 255), 40, true},
        {"300 are enough", transparentWithInk(500, 72, 300, 255), 40, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isBlankSpecimenImage(c.image, c.textLength), c.blank) << c.name;
        for (const QImage::Format format : {QImage::Format_Grayscale8, QImage::Format_ARGB32, QImage::Format_RGBA8888}) {
            if (!c.image.isNull())
                EXPECT_EQ(isBlankSpecimenImage(inForm(c.image, format), c.textLength), c.blank)
                    << c.name << " in form " << int(format);
        }
    }
}

TEST(FontFileProbes, ItalicAxesAndVariationTables)
{
    const auto dir = makeTempDir("probe");
    EXPECT_TRUE(isItalicFontFile(kObliqueFont));
    EXPECT_FALSE(isItalicFontFile(fixture("fonts/DejaVuSans.ttf")));
    EXPECT_TRUE(isItalicFontFile(copyWithStyleBits(dir, 0x0200))) << "oblique bit alone";
    EXPECT_FALSE(isItalicFontFile(copyWithStyleBits(dir, 0x0040))) << "regular bit, angle 0";
    EXPECT_FALSE(isItalicFontFile(QString()));

    EXPECT_TRUE(hasCustomVariationAxes(fixture("generated/grad-axis.ttf")));
    EXPECT_FALSE(hasCustomVariationAxes(fixture("generated/variable.ttf")));
    EXPECT_FALSE(hasCustomVariationAxes(fixture("generated/collection.ttc")));
    // No such file exists, so the answer comes from the file name alone.
    EXPECT_TRUE(hasCustomVariationAxes(QStringLiteral("/nowhere/aguDISPLAY-Regular.ttf")));
    EXPECT_TRUE(hasFvarTable(fixture("generated/variable.ttf")));
    EXPECT_FALSE(hasFvarTable(fixture("fonts/DejaVuSans.ttf")));
}

// Shaping is the narrower question: Hebrew counts as complex but not as shaping. The presentation
// form lies outside the main Arabic block and must still be recognised.
TEST(ScriptProbes, ComplexAndShapingRanges)
{
    struct Case {
        const char* name;
        QString text;
        bool complex;
        bool shaping;
    };
    const Case cases[] = {
        {"Hebrew", QStringLiteral("שלום"), true, false},
        {"Arabic", QStringLiteral("مرحبا"), true, true},
        {"Thai", QStringLiteral("สวัสดี"), true, true},
        {"Cyrillic", QStringLiteral("Привет"), false, false},
        {"emoji", QStringLiteral("😀"), false, false},
        {"presentation form", QString(QChar(0xFE91)), true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(containsComplexScriptText(c.text), c.complex) << c.name;
        EXPECT_EQ(containsShapingScriptText(c.text), c.shaping) << c.name;
    }
}

// In these cases a font is a colour font exactly when one of the three table probes says yes. A
// file that does not exist answers no to all four.
TEST(ColourFormatProbes, TablesDecideAndBrokenFilesAreNotColour)
{
    struct Case {
        const char* file;
        bool colr, svg, bitmap, colour;
    };
    const Case cases[] = {
        {"generated/colr-cpal.ttf", true, false, false, true},
        {"generated/colr-mono.ttf", false, false, false, false},
        {"generated/colrv1-gradient.ttf", true, false, false, true},
        {"generated/svg.ttf", false, true, false, true},
        {"generated/sbix.ttf", false, false, true, true},
        {"generated/cbdt.ttf", false, false, true, true},
        {"generated/tables-201.ttf", false, false, false, false},
        {"generated/collection.ttc", false, false, false, false},
        {"generated/truncated-tables.ttf", false, false, false, false},
        {"fonts/DejaVuSans.ttf", false, false, false, false},
        {"missing.ttf", false, false, false, false},
    };
    for (const Case& c : cases) {
        const QString path = fixture(c.file);
        EXPECT_EQ(hasColrColorGlyphs(path), c.colr) << c.file;
        EXPECT_EQ(hasSvgGlyphDocuments(path), c.svg) << c.file;
        EXPECT_EQ(hasBitmapColorTables(path), c.bitmap) << c.file;
        EXPECT_EQ(isColorFontFile(path), c.colour) << c.file;
    }
    EXPECT_TRUE(hasBitmapColorTables(kEmojiFont));
}
