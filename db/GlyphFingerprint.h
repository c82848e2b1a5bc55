#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Kernova {

// The 24-byte signature of one rendered glyph. The matcher computes it; the
// fingerprint store keeps its bytes, little-endian, as the `bitmask` blob.
struct GlyphFingerprint {
    int16_t codePoint = 0;  // low 16 bits of the character's code point
    uint8_t aspect = 100;   // inked box width / height * 100, 1..255
    uint8_t density = 50;   // inked share of the box in percent, 1..100
    uint8_t holes = 0;      // enclosed background regions of the ink box, 0..10
    uint8_t reserved8 = 0;
    uint16_t reserved16 = 0;
    uint64_t hashHi = 0;    // above-median bits of transform coefficients 1..64
    uint64_t hashLo = 0;    // the same for coefficients 65..128

    static constexpr std::size_t kBlobSize = 24;

    // The stored blob: fields in order, little-endian.
    std::array<uint8_t, kBlobSize> toBlob() const;
    // Reads a 24-byte blob; false (output untouched) for any other length.
    static bool fromBlob(const void* bytes, std::size_t length, GlyphFingerprint& out);

    bool operator==(const GlyphFingerprint&) const = default;
};

// A 64 by 64 one-bit glyph bitmap: 64 row words, top row first.
using GlyphBitmapRows = std::array<uint64_t, 64>;

// The fingerprint computation, supplied by the matcher (it lives above the
// database): row words (up to 64) and the code point in, signature out.
using GlyphFingerprintFunction =
    std::function<GlyphFingerprint(const std::vector<uint64_t>& rows, int32_t codePoint)>;

// One rendered glyph handed to the fingerprint store.
struct FingerprintBatchEntry {
    std::vector<uint64_t> bitmap;  // stored only with exactly 64 words
    int32_t codePoint = 0;
    std::string filePath;
};

// Decodes a bitmap blob of an older version: 288 bytes (48 rows of 6 bytes,
// big-endian, centred in the 64 by 64 grid) or 512 bytes (64 little-endian row
// words). False, output untouched, for any other length.
bool decodeLegacyGlyphBitmap(const void* bytes, std::size_t length, GlyphBitmapRows& out);

}  // namespace Kernova
