#pragma once

#include "db/GlyphFingerprint.h"
#include "fontfile/FontInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kernova {

// One glyph to identify, built by the matcher controller.
struct TargetGlyphInput {
    std::string character;          // the character the user gave the glyph
    int32_t codePoint = 0;          // 0: never rendered, never looked up
    std::vector<uint64_t> bitmap;   // 64 rows as in GlyphPlane.h
    GlyphFingerprint fingerprint;   // recomputed when both hash words are 0
};

// Restrictions on the candidates of a match.
struct MatchFilterOptions {
    std::string scope = "all";     // "all", "active", "system" or "user"
    std::string category = "all";  // style category word
    int32_t maxResults = 25;       // negative: no cut
    std::vector<std::string> familyNames;  // substrings of the file path, any of which lets a font pass
};

// One ranked candidate.
struct MatchCandidateResult {
    FontInfo font;
    float score = 0.0f;                    // 0..100
    std::vector<float> glyphScores;        // per target glyph (0: not compared)
    std::vector<std::string> matchedChars;
    // The candidate's 64-row rasters the scores came from, one per target
    // glyph in target order; empty for a glyph that was not compared.
    std::vector<std::vector<uint64_t>> rasters;
};

}  // namespace Kernova
