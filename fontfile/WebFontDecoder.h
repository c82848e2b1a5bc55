#pragma once

// WOFF and WOFF2 files, unwrapped into the sfnt font they carry so that the
// same table readers catalogue them. Every length and offset of the
// container is checked against the file and against a cap on the unwrapped
// size before anything is inflated; a damaged file gives an error, never a
// read outside its bytes.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Kernova {

enum class WebFontFormat { None, Woff, Woff2 };

// The container a file's first bytes announce ("wOFF", "wOF2").
WebFontFormat webFontFormatOf(std::span<const uint8_t> bytes);

struct UnwrappedWebFont {
    std::vector<uint8_t> sfnt;  // a complete sfnt file, empty on failure
    std::string error;          // why it could not be unwrapped
};

// Largest sfnt a web font may unwrap to (the parser's file limit).
inline constexpr uint64_t kMaxUnwrappedFontBytes = 209715200;

// Unwraps a WOFF (zlib) or WOFF2 (Brotli) file. A WOFF2 collection unwraps
// to the whole collection ("ttcf" and every face).
UnwrappedWebFont unwrapWebFont(std::span<const uint8_t> bytes, uint64_t maxBytes = kMaxUnwrappedFontBytes);

}  // namespace Kernova
