#include "render/GlyphLookup.h"
#include "render/TextShaping.h"
#include "tests/render/RenderTestSupport.h"

#include <hb-ft.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

class DejaVu : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(FT_Init_FreeType(&library), 0);
        ASSERT_EQ(FT_New_Face(library, fixture("fonts/DejaVuSans.ttf").toUtf8().constData(), 0, &face), 0);
        FT_Set_Pixel_Sizes(face, 0, 50);
        font = hb_ft_font_create_referenced(face);
    }
    void TearDown() override
    {
        hb_font_destroy(font);
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    std::vector<ShapedGlyph> shape(const QString& text)
    {
        std::vector<ShapedGlyph> glyphs;
        int width = 0;
        EXPECT_TRUE(shapeText(text, font, true, glyphs, width));
        return glyphs;
    }
    // Left edge of the first and last glyph of a UTF-16 cluster range.
    float leftmostOf(const std::vector<ShapedGlyph>& glyphs, uint32_t from, uint32_t to)
    {
        float x = 1e9f;
        for (const ShapedGlyph& g : glyphs)
            if (g.cluster >= from && g.cluster < to)
                x = std::min(x, g.x);
        return x;
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_font_t* font = nullptr;
};

}  // namespace

TEST_F(DejaVu, ArabicJoinsAndRunsFromTheRight)
{
    const QString word = QStringLiteral("بيت");
    const auto glyphs = shape(word);
    ASSERT_EQ(glyphs.size(), 3u);
    const auto first = std::find_if(glyphs.begin(), glyphs.end(), [](const ShapedGlyph& g) { return g.cluster == 0; });
    ASSERT_NE(first, glyphs.end());
    EXPECT_NE(first->glyphIndex, FT_Get_Char_Index(face, 0x0628)) << "beh takes its initial form";
    EXPECT_EQ(first->glyphIndex, FT_Get_Char_Index(face, 0xFE91));
    for (const ShapedGlyph& g : glyphs)
        EXPECT_LE(g.x, first->x) << "the first letter is rightmost";
}

TEST_F(DejaVu, MixedParagraphsOrderByTheirFirstStrongLetter)
{
    // Latin first: a left-to-right paragraph, Latin on the left.
    auto glyphs = shape(QStringLiteral("abc שלום"));
    EXPECT_LT(leftmostOf(glyphs, 0, 3), leftmostOf(glyphs, 4, 8));
    // Hebrew first: right to left, so the Latin word ends up on the left.
    glyphs = shape(QStringLiteral("שלום abc"));
    EXPECT_LT(leftmostOf(glyphs, 5, 8), leftmostOf(glyphs, 0, 4));
}

TEST_F(DejaVu, LigatureAndEmptyInput)
{
    EXPECT_EQ(shape(QStringLiteral("fi")).size(), 1u) << "f and i form one glyph";
    std::vector<ShapedGlyph> glyphs;
    int width = 5;
    EXPECT_FALSE(shapeText(QString(), font, true, glyphs, width));
    EXPECT_EQ(width, 0);
    EXPECT_FALSE(shapeText(QStringLiteral("a"), nullptr, true, glyphs, width));
}

TEST(ParagraphDirection, FirstStrongUnitDecides)
{
    EXPECT_TRUE(isRightToLeftParagraph(QStringLiteral("123, مرحبا")));
    EXPECT_FALSE(isRightToLeftParagraph(QStringLiteral("12345")));
    EXPECT_FALSE(isRightToLeftParagraph(QStringLiteral("abc שלום")));
    EXPECT_TRUE(isRightToLeftParagraph(QStringLiteral("שלום abc")));
}

TEST(LocaleNames, TableWithKanaRule)
{
    struct Case {
        char16_t unit;
        bool kana;
        const char* locale;
    };
    const Case cases[] = {{0x0710, false, "syr-sy"}, {0x0628, false, "ar-sa"}, {0x05D0, false, "he-il"},
                          {0x0915, false, "hi-in"},  {0xAC00, false, "ko-kr"}, {0x4E00, true, "ja-jp"},
                          {0x4E00, false, "zh-cn"},  {0x0416, false, "ru-ru"}, {0x0041, false, "en-us"},
                          {0xD83D, false, "en-us"}};
    for (const Case& c : cases)
        EXPECT_STREQ(localeNameForCodeUnit(c.unit, c.kana), c.locale) << int(c.unit);
}

TEST(GlyphLookup, PresentationFormsCaseAndPunctuationFallbacks)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr, fallback = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, fixture("generated/arabic-beh.ttf").toUtf8().constData(), 0, &face), 0);
    ASSERT_EQ(FT_New_Face(library, fixture("fonts/DejaVuSans.ttf").toUtf8().constData(), 0, &fallback), 0);

    const FT_UInt beh = FT_Get_Char_Index(face, 0x0628);
    ASSERT_NE(beh, 0u);
    EXPECT_EQ(lookupGlyphWithFallbacks(face, fallback, 0xFE91).glyphIndex, beh);
    EXPECT_EQ(lookupGlyphWithFallbacks(face, fallback, 0xFEFB).glyphIndex, 0u) << "lam-alef is not a letter form";

    const GlyphLookup comma = lookupGlyphWithFallbacks(face, fallback, ',');
    EXPECT_TRUE(comma.fromFallback);
    EXPECT_EQ(comma.glyphIndex, FT_Get_Char_Index(fallback, ','));
    EXPECT_EQ(lookupGlyphWithFallbacks(face, fallback, '@').glyphIndex, 0u) << "@ is not borrowed";
    EXPECT_EQ(lookupGlyphWithFallbacks(face, nullptr, ',').glyphIndex, 0u);

    EXPECT_EQ(arabicLetterOfPresentationForm(0xFE80), 0x0621u);
    EXPECT_EQ(arabicLetterOfPresentationForm(0xFEF0), 0x0649u);
    EXPECT_EQ(arabicLetterOfPresentationForm(0xFE70), 0u);

    FT_Done_Face(fallback);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
