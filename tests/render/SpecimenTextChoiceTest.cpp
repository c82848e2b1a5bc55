// The card's sample of a font is drawn without missing glyphs: shaped by
// HarfBuzz, the text chosen for the font gives no .notdef.

#include "render/SpecimenRequest.h"
#include "render/SpecimenTextChoice.h"
#include "tests/render/RenderTestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <hb.h>

#include <gtest/gtest.h>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

// The .notdef glyphs HarfBuzz shapes `text` to with the font's face 0
// (each run with the script and direction HarfBuzz guesses).
int notdefCount(const QString& path, const QString& text)
{
    hb_blob_t* blob = hb_blob_create_from_file(QFile::encodeName(path).constData());
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.utf16()), int(text.size()), 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    int missing = 0;
    for (unsigned i = 0; i < count; ++i)
        missing += info[i].codepoint == 0 ? 1 : 0;
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return missing;
}

// Whether any glyph HarfBuzz shapes `text` to has an extent (draws ink).
bool drawsInk(const QString& path, const QString& text)
{
    hb_blob_t* blob = hb_blob_create_from_file(QFile::encodeName(path).constData());
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.utf16()), int(text.size()), 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    bool ink = false;
    for (unsigned i = 0; i < count && !ink; ++i) {
        hb_glyph_extents_t extents{};
        ink = hb_font_get_glyph_extents(font, info[i].codepoint, &extents) && extents.width != 0 && extents.height != 0;
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return ink;
}

hb_script_t mainScriptOf(const QString& text)
{
    for (const char32_t c : text.toUcs4()) {
        const hb_script_t s = hb_unicode_script(hb_unicode_funcs_get_default(), c);
        if (s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN)
            return s;
    }
    return HB_SCRIPT_COMMON;
}

}  // namespace

TEST(SpecimenTextChoice, FontsWithoutLatinShowASampleOfTheirOwnScript)
{
    struct Case {
        const char* file;
        hb_script_t script;  // of the sample shown
    };
    const Case cases[] = {
        {"NotoLoopedLao-Regular.ttf", HB_SCRIPT_LAO},
        {"NotoLoopedLaoUI-Regular.ttf", HB_SCRIPT_LAO},
        {"NotoLoopedThai-Regular.ttf", HB_SCRIPT_THAI},
        {"NotoLoopedThaiUI-Regular.ttf", HB_SCRIPT_THAI},
        {"NotoNaskhArabicUI-Regular.ttf", HB_SCRIPT_ARABIC},
        {"NotoSansArabicUI-Regular.ttf", HB_SCRIPT_ARABIC},
        {"NotoSansBengaliUI-Regular.ttf", HB_SCRIPT_BENGALI},
        {"NotoSansDevanagariUI-Regular.ttf", HB_SCRIPT_DEVANAGARI},
        {"NotoSansBassaVah-Regular.ttf", HB_SCRIPT_BASSA_VAH},
        {"NotoSansBuginese-Regular.ttf", HB_SCRIPT_BUGINESE},
        {"NotoSansTagalog-Regular.ttf", HB_SCRIPT_TAGALOG},
        {"NotoSansTagbanwa-Regular.ttf", HB_SCRIPT_TAGBANWA},
        {"NotoSansLydian-Regular.ttf", HB_SCRIPT_LYDIAN},
        {"NotoSansPhoenician-Regular.ttf", HB_SCRIPT_PHOENICIAN},
        {"NotoSansOldItalic-Regular.ttf", HB_SCRIPT_OLD_ITALIC},
        {"NotoSansAdlam-Regular.ttf", HB_SCRIPT_ADLAM},
        {"NotoSansBatak-Regular.ttf", HB_SCRIPT_BATAK},
        {"NotoSansCaucasianAlbanian-Regular.ttf", HB_SCRIPT_CAUCASIAN_ALBANIAN},
        // A font that has the pangram keeps it.
        {"NotoSans-Regular.ttf", HB_SCRIPT_LATIN},
    };
    for (const Case& c : cases) {
        const QString path = kNotoFolder + QLatin1String(c.file);
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(QFileInfo(path).isFile()) << "installed font";
        for (const QString& asked : {kDefaultSpecimenText, QStringLiteral("Noto Sans")}) {
            const QString shown = coveredSpecimenText(path, asked);
            EXPECT_EQ(notdefCount(path, shown), 0) << shown.toStdString();
            if (c.script != HB_SCRIPT_LATIN) {
                EXPECT_EQ(mainScriptOf(shown), c.script) << shown.toStdString();
            }
        }
    }
    EXPECT_EQ(coveredSpecimenText(kNotoFolder + "NotoSans-Regular.ttf", kDefaultSpecimenText), kDefaultSpecimenText);
    // What the font holds whole stays, in any script; nothing readable, nothing changed.
    const QString arabic = QStringLiteral("مرحبا");
    EXPECT_EQ(coveredSpecimenText(kNotoFolder + "NotoSansArabicUI-Regular.ttf", arabic), arabic);
    EXPECT_EQ(coveredSpecimenText(QStringLiteral("/no/such/font.ttf"), kDefaultSpecimenText), kDefaultSpecimenText);
    // The answer is remembered for the GUI thread's memory look-ups.
    EXPECT_EQ(rememberedSpecimenText(kNotoFolder + "NotoSansAdlam-Regular.ttf", kDefaultSpecimenText),
              coveredSpecimenText(kNotoFolder + "NotoSansAdlam-Regular.ttf", kDefaultSpecimenText));
}

TEST(SpecimenTextChoice, FontsWithoutLettersShowCharactersTheyMap)
{
    // Fonts whose characters belong to no script: the sample is drawn from
    // what the character map holds, one character after another.
    struct Case {
        const char* file;
        char32_t first;  // the range of characters the font maps
        char32_t last;
    };
    const Case cases[] = {
        {"generated/private-use-only.ttf", 0xE000, 0xE00F},
        {"generated/no-latin.ttf", 0x2605, 0x2605},
        // Æ, Ø and © map to empty glyphs: only the private-use boxes draw.
        {"generated/blank-letters-icons.ttf", 0xE000, 0xE00F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = fixture(c.file);
        for (const QString& asked : {kDefaultSpecimenText, QStringLiteral("Kernova")}) {
            const QString shown = coveredSpecimenText(path, asked);
            EXPECT_EQ(notdefCount(path, shown), 0) << shown.toStdString();
            EXPECT_TRUE(drawsInk(path, shown)) << shown.toStdString();
            int inRange = 0;
            int outside = 0;
            for (const char32_t cp : shown.toUcs4()) {
                if (cp != U' ')
                    ++(cp >= c.first && cp <= c.last ? inRange : outside);
            }
            EXPECT_EQ(outside, 0) << shown.toStdString();
            EXPECT_EQ(inRange, int(c.last - c.first + 1)) << shown.toStdString();
        }
    }
}

TEST(SpecimenTextChoice, EveryInstalledFontsSampleShapesWithoutMissingGlyphs)
{
    // The sweep over the installed fonts: the default sample and the family
    // name, as a card asks for them.
    int fonts = 0;
    QStringList failures;
    for (const QString& root : {QStringLiteral("/usr/share/fonts"), QStringLiteral("/usr/local/share/fonts")}) {
        QDirIterator it(root, {QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.ttc"),
                               QStringLiteral("*.otc")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            ++fonts;
            const QString shown = coveredSpecimenText(path, kDefaultSpecimenText);
            if (notdefCount(path, shown) != 0)
                failures << path + QStringLiteral(": ") + shown;
            else if (!drawsInk(path, shown))
                failures << path + QStringLiteral(" draws nothing of: ") + shown;
        }
    }
    EXPECT_GT(fonts, 100) << "the font packages the tests install";
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}
