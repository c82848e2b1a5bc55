/*
 * Checks how text becomes positioned glyphs: joining and ligatures, paragraph direction, the
 * locale name chosen for a code unit, and the substitutes tried for a glyph the face lacks. The
 * DejaVu tests share a fixture that opens a FreeType face and lays a HarfBuzz font over it, while
 * the region test builds its faces from bytes in memory. Expected glyphs are looked up in the
 * fonts at run time, so the one glyph number written down is 0, the missing glyph.
 */
#include "render/GlyphLookup.h"
#include "render/TextShaping.h"
#include "tests/render/RenderTestSupport.h"

#include <hb-ft.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

class DejaVu : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(FT_Init_FreeType(&library), 0);
        ASSERT_EQ(FT_New_Face(library, fixture("fonts/DejaVuSans.ttf").toUtf8().constData(), 0, &face), 0);
        // The size has to be set before the HarfBuzz font is made, because that font takes its
        // scale from the face at creation. A width of 0 means the same as the height, here 50
        // pixels.
        FT_Set_Pixel_Sizes(face, 0, 50);
        font = hb_ft_font_create_referenced(face);
    }
    void TearDown() override
    {
        // The font drops its own reference to the face before FT_Done_Face drops the other. The
        // library goes last, since closing it frees the faces still open in it.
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
        // Starts beyond any real x, so the first glyph in the range replaces it. `to` itself is
        // outside the range, and a range without glyphs gives 1e9 back.
        float x = 1e9f;
        for (const ShapedGlyph& g : glyphs)
            if (g.cluster >= from && g.cluster < to)
                x = std::min(x, g.x);
        return x;
    }

    // Null until SetUp fills them: TearDown runs even when SetUp fails, and the release calls
    // there accept null.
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
    // The first letter is found by its cluster, its index in the text, so the test does not depend
    // on the order in which shapeText stores the glyphs.
    const auto first = std::find_if(glyphs.begin(), glyphs.end(), [](const ShapedGlyph& g) { return g.cluster == 0; });
    ASSERT_NE(first, glyphs.end());
    EXPECT_NE(first->glyphIndex, FT_Get_Char_Index(face, 0x0628)) << "beh takes its initial form";
    // U+FE91 is beh's initial form as a character of its own, so the face's character map names
    // the glyph that joining must pick.
    EXPECT_EQ(first->glyphIndex, FT_Get_Char_Index(face, 0xFE91));
    for (const ShapedGlyph& g : glyphs)
        EXPECT_LE(g.x, first->x) << "the first letter is rightmost";
}

TEST_F(DejaVu, MixedParagraphsOrderByTheirFirstStrongLetter)
{
    // Latin first: a left-to-right paragraph, Latin on the left.
    auto glyphs = shape(QStringLiteral("abc שלום"));
    // "abc" fills units 0 to 2, the space is unit 3 and the Hebrew word fills 4 to 7.
    EXPECT_LT(leftmostOf(glyphs, 0, 3), leftmostOf(glyphs, 4, 8));
    // Hebrew first: right to left, so the Latin word ends up on the left.
    glyphs = shape(QStringLiteral("שלום abc"));
    EXPECT_LT(leftmostOf(glyphs, 5, 8), leftmostOf(glyphs, 0, 4));
}

TEST_F(DejaVu, LigatureAndEmptyInput)
{
    EXPECT_EQ(shape(QStringLiteral("fi")).size(), 1u) << "f and i form one glyph";
    std::vector<ShapedGlyph> glyphs;
    // Starts at 5 so that the 0 expected below must have been written by the call.
    int width = 5;
    EXPECT_FALSE(shapeText(QString(), font, true, glyphs, width));
    EXPECT_EQ(width, 0);
    EXPECT_FALSE(shapeText(QStringLiteral("a"), nullptr, true, glyphs, width));
}

TEST(ParagraphDirection, FirstStrongUnitDecides)
{
    // Digits, comma and space have no strong direction, so the Arabic letter at index 5 decides.
    // With no strong letter at all, as in the next line, the answer is left to right.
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
    // U+4E00 appears twice: the kana flag turns the Chinese default into Japanese. 0xD83D is half
    // of a surrogate pair and falls to en-us.
    const Case cases[] = {{0x0710, false, "syr-sy"}, {0x0628, false, "ar-sa"}, {0x05D0, false, "he-il"},
                          {0x0915, false, "hi-in"},  {0xAC00, false, "ko-kr"}, {0x4E00, true, "ja-jp"},
                          {0x4E00, false, "zh-cn"},  {0x0416, false, "ru-ru"}, {0x0041, false, "en-us"},
                          {0xD83D, false, "en-us"}};
    for (const Case& c : cases)
        EXPECT_STREQ(localeNameForCodeUnit(c.unit, c.kana), c.locale) << int(c.unit);
}

namespace {

const char* const kNotoCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// A font file's bytes, read whole: an installed font is never mapped, so a
// package update that rewrites it cannot pull pages from under the test.
std::string bytesOf(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

hb_face_t* faceOf(const char* path, unsigned index)
{
    const std::string bytes = bytesOf(path);
    if (bytes.empty())
        return nullptr;
    // HarfBuzz must copy the bytes, since the local string dies when this function returns.
    hb_blob_t* blob = hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_DUPLICATE,
                                     nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, index);
    // The face holds its own reference to the blob, so this drops just the local one. The caller
    // destroys the face.
    hb_blob_destroy(blob);
    return face;
}

// The glyph HarfBuzz gives `code` in `font` for `language`.
uint32_t glyphFor(hb_font_t* font, char32_t code, const char* language)
{
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(&code), 1, 0, 1);
    // Guesses script and direction from the character, and fills in a default language that the
    // next call replaces with the wanted one.
    hb_buffer_guess_segment_properties(buffer);
    hb_buffer_set_language(buffer, hb_language_from_string(language, -1));
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const uint32_t glyph = count > 0 ? info[0].codepoint : 0;
    hb_buffer_destroy(buffer);
    return glyph;
}

}  // namespace

// Each face of the CJK collection draws Han characters in its own region's
// forms, whatever the text holds.
TEST(LocaleNames, HanTakesTheRegionOfTheFace)
{
    struct Case {
        unsigned face;
        const char* language;
    };
    const Case cases[] = {{0, "ja-jp"}, {1, "ko-kr"}, {2, "zh-cn"}, {3, "zh-tw"}, {4, "zh-hk"}, {5, "ja-jp"}};
    for (const Case& c : cases) {
        hb_face_t* face = faceOf(kNotoCjk, c.face);
        ASSERT_NE(face, nullptr) << "the test command installs fonts-noto-cjk";
        EXPECT_STREQ(hanLanguageOfFace(face), c.language) << c.face;
        EXPECT_STREQ(hanLanguageOfFace(face), c.language) << "asked again, face " << c.face;
        // Without a region this character would give zh-cn, as checked below, so the face's own
        // region takes precedence over the default.
        EXPECT_STREQ(localeNameForCodeUnit(0x9AA8, false, hanLanguageOfFace(face)), c.language);
        hb_face_destroy(face);
    }
    hb_face_t* latin = faceOf(fixture("fonts/DejaVuSans.ttf").toUtf8().constData(), 0);
    ASSERT_NE(latin, nullptr);
    EXPECT_EQ(hanLanguageOfFace(latin), nullptr);
    EXPECT_STREQ(localeNameForCodeUnit(0x9AA8, false, nullptr), "zh-cn") << "a face of no region";
    hb_face_destroy(latin);

    // 骨 (U+9AA8) differs between the Japanese and the Chinese forms: the
    // Japanese face shapes it in its own.
    hb_face_t* japanese = faceOf(kNotoCjk, 0);
    hb_font_t* font = hb_font_create(japanese);
    // The scale counts 64ths of a pixel: 50 × 64 = 3200 stands for 50 pixels.
    hb_font_set_scale(font, 50 * 64, 50 * 64);
    const uint32_t own = glyphFor(font, 0x9AA8, "ja-jp");
    // Were the two glyphs equal, the match below would prove nothing. shapeText is given no
    // language, so it has to get the region from the face.
    ASSERT_NE(own, glyphFor(font, 0x9AA8, "zh-cn")) << "the character tells the regions apart";
    std::vector<ShapedGlyph> glyphs;
    int width = 0;
    ASSERT_TRUE(shapeText(QString(QChar(0x9AA8)), font, true, glyphs, width));
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs.front().glyphIndex, own);
    hb_font_destroy(font);
    hb_face_destroy(japanese);

    // The rasterisers' fonts are made over FreeType faces: the same answer.
    FT_Library library = nullptr;
    FT_Face korean = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    // FreeType reads this buffer in place without copying it, so `cjk` must outlive the face.
    const std::string cjk = bytesOf(kNotoCjk);
    ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(cjk.data()), static_cast<FT_Long>(cjk.size()),
                                 1, &korean),
              0);
    FT_Set_Pixel_Sizes(korean, 0, 40);
    hb_font_t* overFreeType = hb_ft_font_create_referenced(korean);
    EXPECT_STREQ(hanLanguageOfFace(hb_font_get_face(overFreeType)), "ko-kr");
    hb_font_destroy(overFreeType);
    FT_Done_Face(korean);
    FT_Done_FreeType(library);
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
    // A presentation form the lookup can trace to its letter yields that letter's glyph: U+FE91
    // leads to U+0628.
    EXPECT_EQ(lookupGlyphWithFallbacks(face, fallback, 0xFE91).glyphIndex, beh);
    EXPECT_EQ(lookupGlyphWithFallbacks(face, fallback, 0xFEFB).glyphIndex, 0u) << "lam-alef is not a letter form";

    // The index counts in the face it came from, so a caller needs `fromFallback` to know which
    // face to draw with.
    const GlyphLookup comma = lookupGlyphWithFallbacks(face, fallback, ',');
    EXPECT_TRUE(comma.fromFallback);
    EXPECT_EQ(comma.glyphIndex, FT_Get_Char_Index(fallback, ','));
    EXPECT_EQ(lookupGlyphWithFallbacks(face, fallback, '@').glyphIndex, 0u) << "@ is not borrowed";
    EXPECT_EQ(lookupGlyphWithFallbacks(face, nullptr, ',').glyphIndex, 0u);

    // Different forms lead back to one base letter: U+FE80 to hamza, and U+FEF0, a final form, to
    // alef maksura. U+FE70 is a vowel mark, not a letter, and gives 0.
    EXPECT_EQ(arabicLetterOfPresentationForm(0xFE80), 0x0621u);
    EXPECT_EQ(arabicLetterOfPresentationForm(0xFEF0), 0x0649u);
    EXPECT_EQ(arabicLetterOfPresentationForm(0xFE70), 0u);

    FT_Done_Face(fallback);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
