/*
 * Checks two name-based classifiers with tables of inputs and expected answers: one decides from
 * family, path, script and category whether a font is an emoji font, the other whether a family
 * belongs to Noto's emoji fonts. No font is opened, so the paths need not exist.
 */
#include "render/EmojiFonts.h"

#include <gtest/gtest.h>

using namespace Kernova;

namespace {

TEST(EmojiFonts, KnownByFamilyFileNameScriptOrCategory)
{
    const struct {
        const char *family, *path, *script;
        bool emoji;
        // The default lets rows leave the category out; one row sets it, with the other fields
        // neutral, to show that it is enough alone.
        const char* category = "";
    } cases[] = {
        {"Noto Color Emoji", "", "", true},
        {"Segoe UI Emoji", "/x/a.ttf", "latin", true},
        {"Twemoji Mozilla", "", "", true},
        {"OpenMoji", "", "", true},
        {"JoyPixels", "", "", true},
        {"Noto Color", "", "", true},
        {"Apple Color", "", "", true},
        {"Other", "/fonts/SEGUIEMJ.TTF", "", true},
        {"Other", "/fonts/NotoColorEmoji.ttf", "", true},
        {"Other", "/x/a.ttf", "Emoji", true},
        {"Other", "/x/a.ttf", "", true, "Emoji"},
        // A folder's name says nothing about the fonts in it.
        {"Roboto", "/home/me/emoji-pack/Roboto.ttf", "", false},
        {"Segoe UI Symbol", "/x/seguisym.ttf", "symbol", false},
        {"Inter", "/fonts/Inter.ttf", "Sans Serif", false},
        {"", "", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isEmojiFont(QString::fromUtf8(c.family), QString::fromUtf8(c.path), QString::fromUtf8(c.script),
                              QString::fromUtf8(c.category)),
                  c.emoji)
            << c.family << " " << c.path << " " << c.script << " " << c.category;
}

// Neither half of the name is enough: Noto Sans and Segoe UI Emoji both fail. Case is ignored, and
// a trailing style such as Medium is accepted.
TEST(EmojiFonts, OnlyNotoEmojiFamiliesCountAsGoogle)
{
    const struct {
        const char* family;
        bool noto;
    } cases[] = {
        {"Noto Color Emoji", true}, {"noto emoji", true},  {"Noto Emoji Medium", true},
        {"Noto Sans", false},       {"Twemoji", false},    {"Segoe UI Emoji", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isNotoEmojiFamily(QString::fromUtf8(c.family)), c.noto) << c.family;
}

}  // namespace
