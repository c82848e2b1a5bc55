/*
 * Builds a list of font entries in memory, touching no disk or database. Each field comes either
 * from the entry's index or from one seeded generator, so a smaller catalogue equals the beginning
 * of a larger one.
 */
#pragma once

// A synthetic catalogue for the database benchmarks: eight styles per family,
// names, foundries and sizes drawn from fixed lists and a fixed seed, so runs
// compare.

#include "db/CachedFontEntry.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace Bench {

inline std::vector<Kernova::CachedFontEntry> syntheticCatalogue(int count)
{
    static const char* const first[] = {"Open", "Noto", "Roboto", "Source", "Fira", "IBM Plex", "Libre", "Work",
                                        "Space", "Inter", "Nunito", "Merri", "Playfair", "Crimson", "Lato", "Oswald"};
    static const char* const second[] = {"Sans", "Serif", "Mono", "Display", "Text", "Condensed", "Slab", "Grotesk"};
    static const char* const styles[] = {"Regular", "Bold", "Italic", "Light", "Medium", "Black", "Thin", "SemiBold"};
    static const char* const foundries[] = {"Google", "Adobe Systems Inc.", "Monotype Imaging", "The Type Co.",
                                            "Independent Letters", "Acme Typography"};
    // The generator's output sequence is fixed by the C++ standard, and plain remainders keep the
    // drawn values alike across standard libraries. Each entry draws twice, glyph count then file
    // size; another draw or a swapped order changes the values that follow.
    std::mt19937 rng(42);
    // Zero gives an empty list; a negative count would turn into a huge size here, so callers must
    // pass zero or more.
    std::vector<Kernova::CachedFontEntry> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto& e = out[static_cast<std::size_t>(i)];
        const int family = i / 8;  // eight styles per family
        std::string name = std::string(first[family % 16]) + " " + second[(family / 16) % 8];
        // The two lists give 16 * 8 = 128 different names, and the number keeps later families
        // distinct: entry 1100 is family 137, "Inter Sans 1", style "Medium".
        if (family >= 128)
            name += " " + std::to_string(family / 128);
        const char* style = styles[i % 8];
        auto& f = e.info;
        // Styles of one family share a folder, and families spread over at most 97 folders.
        f.filePath = "/home/user/fonts/" + std::to_string(family % 97) + "/" + name + "-" + style + ".ttf";
        f.fileName = name + "-" + style + ".ttf";
        f.familyName = name;
        f.styleName = style;
        f.fullName = name + " " + style;
        f.postscriptName = name + "-" + style;
        f.version = "Version 1." + std::to_string(i % 100);
        f.copyright = "Copyright 2020 The " + name + " Project Authors. All rights reserved.";
        f.designer = "Designer " + std::to_string(family % 400);
        f.foundry = foundries[family % 6];
        f.license = "This Font Software is licensed under the SIL Open Font License, Version 1.1.";
        f.licenseUrl = "https://openfontlicense.org";
        f.licenseCategory = "opensource";
        f.format = (i % 3) ? "TTF" : "OTF";
        f.glyphCount = 200 + static_cast<uint32_t>(rng() % 3000);
        f.isVariable = (family % 5) == 0;
        f.isColor = (family % 50) == 0;
        f.scripts = {"latin", "cyrillic"};
        f.nativeSampleText = "Sphinx of black quartz, judge my vow.";
        f.source = "local";
        f.fileSize = 20000 + static_cast<int64_t>(rng() % 500000);
        f.classification = static_cast<int32_t>(family % 9);
        e.fileSize = f.fileSize;
        // One second apart, so no two entries share a write time.
        e.lastWriteTime = 1700000000 + i;
    }
    return out;
}

}  // namespace Bench
