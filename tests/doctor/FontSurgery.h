#pragma once

// Makes damaged fonts for the doctor's tests from a committed sound one: the
// font is taken apart into its tables, some are replaced, added or dropped,
// the directory is written again with correct checksums and head adjustment,
// and then bytes are patched or the file is cut, so each case shows exactly
// the damage it names.

#include "tests/fontfile/SfntBuilder.h"
#include "tests/support/TestEnvironment.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Kernova::Test {

// Where each table of a rebuilt font lies.
struct TableSpot {
    std::size_t record = 0;  // the directory record's first byte
    std::size_t offset = 0;  // the table's first byte
    std::size_t length = 0;
};
using FontLayout = std::map<std::string, TableSpot>;

struct FontDamage {
    std::map<std::string, Bytes> replace;  // a table's bytes replaced (empty allowed)
    std::map<std::string, Bytes> add;      // tables added at the end
    std::vector<std::string> drop;         // tables left out of the directory
    // Byte edits made after the checksums were written, so they count as damage.
    std::function<void(Bytes& file, const FontLayout& layout)> patch;
    std::optional<std::size_t> cutAt;  // the file is cut to this many bytes
};

inline uint32_t u32At(const Bytes& b, std::size_t at)
{
    return (uint32_t(b.at(at)) << 24) | (uint32_t(b.at(at + 1)) << 16) | (uint32_t(b.at(at + 2)) << 8) | b.at(at + 3);
}
inline uint16_t u16At(const Bytes& b, std::size_t at) { return uint16_t((b.at(at) << 8) | b.at(at + 1)); }

// The OpenType checksum, written out again here so the tests do not check
// the engine against itself.
inline uint32_t sumWords(const Bytes& b, std::size_t offset, std::size_t length)
{
    uint32_t sum = 0;
    for (std::size_t i = 0; i < length; i += 4) {
        uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < length ? b.at(offset + i + k) : 0u);
        sum += word;
    }
    return sum;
}

inline Bytes readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    Bytes bytes(std::size_t(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    bytes.resize(std::size_t(in.gcount()));
    return bytes;
}

inline void writeBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The tables of a plain sfnt in directory order.
inline std::vector<std::pair<std::string, Bytes>> tablesOf(const Bytes& font)
{
    std::vector<std::pair<std::string, Bytes>> tables;
    const uint16_t count = u16At(font, 4);
    for (uint16_t i = 0; i < count; ++i) {
        const std::size_t r = 12 + 16u * i;
        const std::string tag(font.begin() + long(r), font.begin() + long(r) + 4);
        const uint32_t offset = u32At(font, r + 8), length = u32At(font, r + 12);
        tables.emplace_back(tag, Bytes(font.begin() + offset, font.begin() + offset + length));
    }
    return tables;
}

// The sound font with `damage` done to it, and where its tables lie.
inline Bytes damagedFont(const Bytes& font, const FontDamage& damage, FontLayout* layoutOut = nullptr)
{
    auto tables = tablesOf(font);
    std::erase_if(tables, [&](const auto& t) {
        return std::find(damage.drop.begin(), damage.drop.end(), t.first) != damage.drop.end();
    });
    for (auto& [tag, bytes] : tables)
        if (const auto it = damage.replace.find(tag); it != damage.replace.end())
            bytes = it->second;
    for (const auto& [tag, bytes] : damage.add)
        tables.emplace_back(tag, bytes);

    Bytes out;
    putU32(out, u32At(font, 0));
    putU16(out, uint16_t(tables.size()));
    putU16(out, 0);
    putU16(out, 0);
    putU16(out, 0);
    FontLayout layout;
    std::size_t at = 12 + 16 * tables.size();
    for (std::size_t i = 0; i < tables.size(); ++i) {
        layout[tables[i].first] = {12 + 16 * i, at, tables[i].second.size()};
        at += (tables[i].second.size() + 3) / 4 * 4;
    }
    out.resize(at, 0);
    for (const auto& [tag, bytes] : tables) {
        const TableSpot& spot = layout[tag];
        std::copy(bytes.begin(), bytes.end(), out.begin() + long(spot.offset));
        if (tag == "head" && bytes.size() >= 12)
            setU32(out, spot.offset + 8, 0);
        std::copy(tag.begin(), tag.end(), out.begin() + long(spot.record));
        setU32(out, spot.record + 4, sumWords(out, spot.offset, spot.length));
        setU32(out, spot.record + 8, uint32_t(spot.offset));
        setU32(out, spot.record + 12, uint32_t(spot.length));
    }
    if (const auto head = layout.find("head"); head != layout.end() && head->second.length >= 12)
        setU32(out, head->second.offset + 8, 0xB1B0AFBA - sumWords(out, 0, out.size()));
    if (damage.patch)
        damage.patch(out, layout);
    if (damage.cutAt)
        out.resize(std::min(out.size(), *damage.cutAt));
    if (layoutOut)
        *layoutOut = layout;
    return out;
}

inline Bytes fixtureBytes(const std::string& relative) { return readBytes(fixturePath(relative)); }

// The committed fonts the damage is done to.
inline constexpr const char* kTrueType = "generated/colr-cpal.ttf";  // small TrueType with COLR
inline constexpr const char* kDejaVu = "fonts/DejaVuSans.ttf";        // TrueType with hinting and GPOS
inline constexpr const char* kCff = "fonts/Cantarell-Regular.otf";

}  // namespace Kernova::Test
