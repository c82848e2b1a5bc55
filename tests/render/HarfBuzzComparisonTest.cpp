// Specimens against HarfBuzz's own layout of the same text and font: the
// ink of a one-line specimen spans what HarfBuzz's glyph positions and glyph
// extents span, in the FreeType path and in the layout path alike.

#include "render/FreeTypeRasterizer.h"
#include "render/LayoutRasterizer.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/TestSpecimenEngines.h"

#include <QFileInfo>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using Kernova::Test::testSpecimenEngines;

using namespace Kernova;
using namespace Kernova::Test;

namespace {

// Inked columns of an image, first and last.
std::pair<int, int> inkedColumns(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    int left = -1, right = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qAlpha(image.pixel(x, y)) > 40) {
                if (left < 0)
                    left = x;
                right = x;
                break;
            }
    return {left, right};
}

// The width HarfBuzz's layout inks at `size` (26.6 pixels): from the leftmost
// to the rightmost glyph extent of the shaped text, shaped as hb-view shapes
// it (one run, properties guessed from the text, the default features) with
// `features` added.
double harfBuzzInkWidth(const QString& path, const QString& text, int size, const char* features = "")
{
    hb_blob_t* blob = hb_blob_create_from_file(QFile::encodeName(path).constData());
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    hb_ot_font_set_funcs(font);
    hb_font_set_scale(font, size, size);
    hb_font_set_ppem(font, unsigned(size / 64), unsigned(size / 64));
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.utf16()), int(text.size()), 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    std::vector<hb_feature_t> list;
    for (const QString& f : QString::fromLatin1(features).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        hb_feature_t feature;
        if (hb_feature_from_string(f.toLatin1().constData(), -1, &feature))
            list.push_back(feature);
    }
    hb_shape(font, buffer, list.data(), unsigned(list.size()));
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    double pen = 0, left = 1e9, right = -1e9;
    for (unsigned i = 0; i < count; ++i) {
        hb_glyph_extents_t e{};
        if (hb_font_get_glyph_extents(font, info[i].codepoint, &e) && e.width != 0) {
            const double x = (pen + pos[i].x_offset + e.x_bearing) / 64.0;
            left = std::min(left, x);
            right = std::max(right, x + e.width / 64.0);
        }
        pen += pos[i].x_advance;
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return right > left ? right - left : 0;
}

// The FreeType path's pixel size for one line of height H: 0.7 H, made
// smaller when the font's ascent and descent do not fit (scalable fonts).
int freeTypeLinePixelSize(const QString& path, int H)
{
    int P = std::max(8, int(float(H) * 0.7f));
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&library);
    if (FT_New_Face(library, QFile::encodeName(path).constData(), 0, &face) == 0) {
        if (FT_IS_SCALABLE(face) && FT_Set_Pixel_Sizes(face, 0, FT_UInt(P)) == 0) {
            const int textHeight = int((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
            if (H - 6 < textHeight && textHeight >= 1)
                P = std::max(8, int(float(H - 8) / float(textHeight) * float(P)));
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return P;
}

struct Case {
    const char* name;
    QString font;
    QString text;
    // Features whose absence the comparison must notice (the case shows
    // the fault it is there for), "" when the case is about something else.
    const char* without;
    // Relative tolerance: a bitmap glyph's extents include its strike's
    // transparent margin, which holds no ink.
    double relativeTolerance = 0.015;
};

std::vector<Case> cases()
{
    const QString hebrew = QStringLiteral("שלום");
    return {
        {"Latin with kerning pairs (GPOS)", QStringLiteral("/usr/share/fonts/opentype/ebgaramond/EBGaramond12-Regular.otf"),
         QStringLiteral("AVATAR WAVY Type AVAWAY"), "-kern"},
        {"Latin with kerning pairs, TrueType", kNotoFolder + QStringLiteral("NotoSans-Regular.ttf"),
         QStringLiteral("AVATAR WAVY Type AVAWAY"), "-kern"},
        {"Arabic", kNotoFolder + QStringLiteral("NotoNaskhArabic-Regular.ttf"), QStringLiteral("فن الخط والطباعة"), ""},
        {"Devanagari", kNotoFolder + QStringLiteral("NotoSansDevanagari-Regular.ttf"), QStringLiteral("सुलेख और अक्षरांकन"),
         ""},
        {"Hebrew with a missing Latin word", kNotoFolder + QStringLiteral("NotoSansHebrew-Regular.ttf"),
         hebrew + QStringLiteral(" World"), ""},
        {"emoji with a skin-tone modifier", kEmojiFont, QString::fromUcs4(U"\U0001F44D\U0001F3FD"), "", 0.25},
    };
}

double tolerance(double width, double relative = 0.015) { return 3.0 + width * relative; }

}  // namespace

TEST(HarfBuzzComparison, OneLineSpecimensInkWhatHarfBuzzLaysOut)
{
    const int H = 120;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        if (!QFileInfo(c.font).isFile())
            GTEST_FAIL() << "missing installed font " << c.font.toStdString();

        // The FreeType path, as the cards and the colour mode use it.
        const int P = freeTypeLinePixelSize(c.font, H);
        const QImage freeType =
            renderSpecimenFreeType(c.font, c.text, H, {}, 0, 0, QColor(0, 0, 0), 1.35f, 0, false, QColor(), false);
        ASSERT_FALSE(freeType.isNull());
        const auto [fl, fr] = inkedColumns(freeType);
        const double expected = harfBuzzInkWidth(c.font, c.text, P * 64);
        ASSERT_GT(expected, 0);
        EXPECT_NEAR(fr - fl + 1, expected, tolerance(expected, c.relativeTolerance)) << "FreeType path at " << P << " px";
        if (*c.without) {
            const double plain = harfBuzzInkWidth(c.font, c.text, P * 64, c.without);
            EXPECT_GT(std::abs(plain - expected), 2 * tolerance(expected)) << "the case shows what it is for";
        }

        // The layout path (colour fonts take the colour route, not this one).
        if (c.font == kEmojiFont)
            continue;
        const float em = std::max(8.0f, 0.7f * float(H));
        const auto layout = testSpecimenEngines().layout.render(c.font, c.text, H, 0, 0, QColor(0, 0, 0), 1.35f, 0, false, QColor(),
                                                 false);
        ASSERT_FALSE(layout.image.isNull());
        const auto [ll, lr] = inkedColumns(layout.image);
        const double expectedLayout = harfBuzzInkWidth(c.font, c.text, int(std::lround(em * 64)));
        EXPECT_NEAR(lr - ll + 1, expectedLayout, tolerance(expectedLayout)) << "layout path";
    }
}
