#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Kernova {

// Turns one stored name-table string into UTF-8, by platform and encoding ID.
// Empty when the string is empty or its encoding is not handled.
std::string decodeNameString(const uint8_t* bytes, std::size_t length, uint16_t platformId,
                             uint16_t encodingId);

// Big-endian 16-bit units read while two bytes remain, stopping before the
// first zero unit.
std::u16string utf16BeToWide(const uint8_t* bytes, std::size_t length);

// Converts text in a Windows code page (932, 936, 949, 950 or 1361) to UTF-8.
// Input whose every even byte is zero is taken as 16-bit units holding one byte
// each, and only the odd bytes are converted. Empty on failure.
std::string codePageToUtf8(const uint8_t* bytes, std::size_t length, int codePage);

// Drops control bytes, trims white space, and strips a leading run of dots,
// spaces, underscores and hyphens from names such as ".SF Display" (but not
// from the legacy Vietnamese ".Vn" names).
std::string cleanNameString(std::string_view name);

// True when the text holds an ASCII letter or digit or any non-ASCII character.
bool hasMeaningfulChar(std::string_view text);

}  // namespace Kernova
