/*
 * Runs tables of paths through the key function and the containment test and compares the results
 * with fixed answers. Case and backslashes must survive in a key, while trailing slashes go,
 * except that the root keeps one.
 */
#include "platform/PathKey.h"

#include <gtest/gtest.h>

using Kernova::Platform::isSameOrInside;
using Kernova::Platform::pathKey;

TEST(PathKey, KeysOnLinux)
{
    struct Case { const char* path; const char* key; };
    const Case cases[] = {
        {"/home/u/Fonts/Sample.TTF", "/home/u/Fonts/Sample.TTF"},  // case kept: two files
        {"/home/u/fonts/", "/home/u/fonts"},
        {"/home/u/fonts///", "/home/u/fonts"},
        {"/", "/"},
        {"//", "/"},
        {"", ""},
        {"/a\\b", "/a\\b"},                                        // backslash is a name character
        {"/Fonts/\xC3\x89t\xC3\xA9.otf", "/Fonts/\xC3\x89t\xC3\xA9.otf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pathKey(c.path), c.key) << c.path;
    EXPECT_NE(pathKey("/f/A.ttf"), pathKey("/f/a.ttf"));
}

TEST(PathKey, InsideComparesWholeComponents)
{
    struct Case { const char* path; const char* folder; bool inside; };
    // `/fonts2/a.ttf` begins with the text `/fonts`, but the next character is `2` and not a
    // slash, so a bare prefix test would fail here. An empty folder contains nothing, although it
    // is a prefix of any string.
    const Case cases[] = {
        {"/fonts/a.ttf", "/fonts", true},
        {"/fonts/a.ttf", "/fonts/", true},
        {"/fonts", "/fonts", true},
        {"/fonts2/a.ttf", "/fonts", false},
        {"/fontsextra", "/fonts", false},
        {"/a.ttf", "/", true},
        {"/my_fonts/x.ttf", "/myXfonts", false},
        {"/x", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSameOrInside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}
