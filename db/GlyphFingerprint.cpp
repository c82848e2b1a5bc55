/*
 * Converts glyph signatures to and from a fixed 24-byte layout and unpacks two older bitmap
 * layouts into 64 row words. Multi-byte values are put together by shifts on single bytes, so the
 * stored form does not depend on the machine's byte order. toBlob and fromBlob rely on the same
 * offsets and must change together.
 */
#include "db/GlyphFingerprint.h"

#include <cstring>

namespace Kernova {

namespace {

// Writes the low bytes of the value, lowest first: 0x1234 in two bytes becomes 34 12.
void putLE(uint8_t* out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t getLE(const uint8_t* in, int bytes)
{
    uint64_t value = 0;
    // Each byte is widened before the shift, because an int cannot be shifted by the up to 56 bits
    // needed here.
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint64_t>(in[i]) << (8 * i);
    return value;
}

}  // namespace

std::array<uint8_t, GlyphFingerprint::kBlobSize> GlyphFingerprint::toBlob() const
{
    std::array<uint8_t, kBlobSize> blob{};
    putLE(&blob[0], static_cast<uint16_t>(codePoint), 2);
    blob[2] = aspect;
    blob[3] = density;
    blob[4] = holes;
    blob[5] = reserved8;
    putLE(&blob[6], reserved16, 2);
    putLE(&blob[8], hashHi, 8);
    putLE(&blob[16], hashLo, 8);
    return blob;
}

bool GlyphFingerprint::fromBlob(const void* bytes, std::size_t length, GlyphFingerprint& out)
{
    if (bytes == nullptr || length != kBlobSize)
        return false;
    const auto* b = static_cast<const uint8_t*>(bytes);
    out.codePoint = static_cast<int16_t>(getLE(b, 2));
    out.aspect = b[2];
    out.density = b[3];
    out.holes = b[4];
    out.reserved8 = b[5];
    out.reserved16 = static_cast<uint16_t>(getLE(b + 6, 2));
    out.hashHi = getLE(b + 8, 8);
    out.hashLo = getLE(b + 16, 8);
    return true;
}

bool decodeLegacyGlyphBitmap(const void* bytes, std::size_t length, GlyphBitmapRows& out)
{
    if (bytes == nullptr)
        return false;
    const auto* b = static_cast<const uint8_t*>(bytes);
    if (length == 512) {
        for (std::size_t row = 0; row < 64; ++row)
            out[row] = getLE(b + row * 8, 8);
        return true;
    }
    if (length == 288) {
        // 48 rows of 48 bits, centred: rows land on words 8..55, bits 8..55.
        out.fill(0);
        for (std::size_t row = 0; row < 48; ++row) {
            // The first byte of a row ends up highest: moved up 40 bits by the loop and 8 more
            // below, it fills bits 48 to 55.
            uint64_t value = 0;
            for (std::size_t i = 0; i < 6; ++i)
                value = (value << 8) | b[row * 6 + i];
            out[8 + row] = value << 8;
        }
        return true;
    }
    return false;
}

}  // namespace Kernova
