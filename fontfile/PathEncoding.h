#pragma once

#include <cstdint>
#include <string>

namespace Kernova {

// Paths travel as UTF-8 everywhere in the program. These convert a path to and
// from UTF-16 text for the places that hold it in that form. On Linux a path is
// opened as the UTF-8 bytes themselves and has no length limit to work around,
// so the conversion changes neither separators nor prefixes.
//
// Bytes that are not valid UTF-8, and UTF-16 surrogates that are not part of a
// pair, become U+FFFD.
std::u16string utf8ToWidePath(const std::string& path);
std::string widePathToUtf8(const std::u16string& path);

// Big-endian readers for font table values. They do no bounds checks: the
// caller has already checked that the 2 or 4 bytes lie inside its buffer.
inline uint16_t readU16BE(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline uint32_t readU32BE(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

}  // namespace Kernova
