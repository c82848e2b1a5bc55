#pragma once

// The ligature substitutions of a font's `GSUB` table in a compact map, and
// the test whether a code point sequence ends up as one glyph. Scripts,
// languages, features and lookup flags are not consulted: every ligature in
// the font counts, whatever feature it belongs to.

#include "fontfile/ByteReader.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace Kernova {

struct LigatureEntry {
    std::vector<uint16_t> components;  // the glyphs after the first one
    uint16_t ligatureGlyph = 0;
};

struct FastGsubData {
    // First glyph -> the ligatures starting with it, most components first.
    std::unordered_map<uint16_t, std::vector<LigatureEntry>> map;
    bool hasGsub = false;
    std::size_t entryCount = 0;
};

// A parse never keeps more ligatures than this, whatever the table claims.
inline constexpr std::size_t kMaxLigatureEntries = 1u << 20;

// Reads face `faceIndex` of the file bytes (a collection face included).
FastGsubData parseFastGsubData(std::span<const uint8_t> file, uint32_t faceIndex = 0);
// Reads one `GSUB` table.
FastGsubData parseGsubLigatures(const ByteReader& gsub);

// The map of a font file, read once per path and face and kept for the
// process. An empty path gives an empty pointer.
std::shared_ptr<const FastGsubData> loadFastGsubData(const QString& path, uint32_t faceIndex = 0);

void sortLigatureSequences(std::vector<LigatureEntry>& entries);

// Replays the ligatures on `glyphs` (at most 10 passes); true when exactly
// one glyph remains.
bool applyLigatures(std::vector<uint16_t>& glyphs, const std::shared_ptr<const FastGsubData>& data);

// Whether the font shows the sequence (hexadecimal code points separated by
// spaces) as one glyph; `glyphFor` is the font's character map.
bool isSequenceSupported(const std::function<uint16_t(uint32_t)>& glyphFor, const QString& hexSequence,
                         const std::shared_ptr<const FastGsubData>& data);

}  // namespace Kernova
