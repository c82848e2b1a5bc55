#pragma once

// Builds small sfnt files in memory for tests: just the tables a case needs.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Kernova::Test {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

inline void put32(Bytes& b, uint32_t v)
{
    put16(b, v >> 16);
    put16(b, v & 0xFFFF);
}

inline void set16(Bytes& b, std::size_t at, uint32_t v)
{
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

inline Bytes utf16be(const std::u16string& s)
{
    Bytes b;
    for (const char16_t c : s)
        put16(b, c);
    return b;
}

struct NameRecord {
    uint16_t platform;
    uint16_t encoding;
    uint16_t language;
    uint16_t nameId;
    Bytes text;
};

inline NameRecord winName(uint16_t id, const std::u16string& text, uint16_t language = 0x409)
{
    return {3, 1, language, id, utf16be(text)};
}

inline Bytes nameTable(const std::vector<NameRecord>& records)
{
    Bytes b;
    put16(b, 0);
    put16(b, uint16_t(records.size()));
    put16(b, uint16_t(6 + 12 * records.size()));
    Bytes storage;
    for (const auto& r : records) {
        put16(b, r.platform);
        put16(b, r.encoding);
        put16(b, r.language);
        put16(b, r.nameId);
        put16(b, uint16_t(r.text.size()));
        put16(b, uint16_t(storage.size()));
        storage.insert(storage.end(), r.text.begin(), r.text.end());
    }
    b.insert(b.end(), storage.begin(), storage.end());
    return b;
}

inline Bytes maxpTable(uint16_t glyphs)
{
    Bytes b;
    put32(b, 0x00005000);
    put16(b, glyphs);
    return b;
}

struct Os2Spec {
    uint16_t version = 4;
    uint16_t weight = 400;
    uint16_t width = 5;
    uint16_t fsType = 0;
    uint16_t familyClass = 0;
    std::array<uint8_t, 10> panose{};
    std::array<uint32_t, 4> ranges{};
    int16_t xHeight = 0;
    int16_t capHeight = 0;
    std::size_t length = 96;  // cut to this many bytes
};

inline Bytes os2Table(const Os2Spec& s)
{
    Bytes b(96, 0);
    set16(b, 0, s.version);
    set16(b, 4, s.weight);
    set16(b, 6, s.width);
    set16(b, 8, s.fsType);
    set16(b, 30, s.familyClass);
    for (int i = 0; i < 10; ++i)
        b[32 + i] = s.panose[i];
    for (int i = 0; i < 4; ++i) {
        set16(b, 42 + 4 * i, s.ranges[i] >> 16);
        set16(b, 44 + 4 * i, s.ranges[i] & 0xFFFF);
    }
    set16(b, 86, uint16_t(s.xHeight));
    set16(b, 88, uint16_t(s.capHeight));
    b.resize(s.length);
    return b;
}

// Sets Unicode-range bit `bit` (0-127).
inline void setRangeBit(std::array<uint32_t, 4>& ranges, int bit) { ranges[bit / 32] |= 1u << (bit % 32); }

// A format-4 subtable with one segment per mapped code. With `glyphArray` the
// glyphs are read through idRangeOffset from a glyph-index array.
inline Bytes cmapFormat4(const std::map<uint16_t, uint16_t>& map, bool glyphArray = false)
{
    std::vector<std::pair<uint16_t, uint16_t>> segs(map.begin(), map.end());
    segs.emplace_back(0xFFFF, 0);
    const uint32_t n = uint32_t(segs.size());
    Bytes b;
    put16(b, 4);
    put16(b, 0);  // length, patched below
    put16(b, 0);
    put16(b, n * 2);
    put16(b, 0);
    put16(b, 0);
    put16(b, 0);
    for (const auto& s : segs)
        put16(b, s.first);
    put16(b, 0);
    for (const auto& s : segs)
        put16(b, s.first);
    for (const auto& s : segs)
        put16(b, (glyphArray || s.first == 0xFFFF) ? (s.first == 0xFFFF ? 1 : 0) : uint16_t(s.second - s.first));
    for (uint32_t i = 0; i < n; ++i) {
        if (!glyphArray || segs[i].first == 0xFFFF)
            put16(b, 0);
        else  // entry i of idRangeOffset points at glyph-array slot i
            put16(b, uint16_t(2 * (n - i) + 2 * i));
    }
    if (glyphArray)
        for (const auto& s : segs)
            put16(b, s.second);
    set16(b, 2, uint16_t(b.size()));
    return b;
}

inline Bytes cmapFormat12(const std::vector<std::array<uint32_t, 3>>& groups)
{
    Bytes b;
    put16(b, 12);
    put16(b, 0);
    put32(b, uint32_t(16 + 12 * groups.size()));
    put32(b, 0);
    put32(b, uint32_t(groups.size()));
    for (const auto& g : groups) {
        put32(b, g[0]);
        put32(b, g[1]);
        put32(b, g[2]);
    }
    return b;
}

inline Bytes cmapFormat0(const std::map<uint8_t, uint8_t>& map)
{
    Bytes b;
    put16(b, 0);
    put16(b, 262);
    put16(b, 0);
    for (int c = 0; c < 256; ++c) {
        const auto it = map.find(uint8_t(c));
        b.push_back(it == map.end() ? 0 : it->second);
    }
    return b;
}

struct Subtable {
    uint16_t platform;
    uint16_t encoding;
    Bytes data;
};

inline Bytes cmapTable(const std::vector<Subtable>& subtables)
{
    Bytes b;
    put16(b, 0);
    put16(b, uint16_t(subtables.size()));
    uint32_t offset = uint32_t(4 + 8 * subtables.size());
    for (const auto& s : subtables) {
        put16(b, s.platform);
        put16(b, s.encoding);
        put32(b, offset);
        offset += uint32_t(s.data.size());
    }
    for (const auto& s : subtables)
        b.insert(b.end(), s.data.begin(), s.data.end());
    return b;
}

inline Bytes headTable(int16_t indexToLocFormat)
{
    Bytes b(54, 0);
    set16(b, 0, 1);
    set16(b, 50, uint16_t(indexToLocFormat));
    return b;
}

// Long-format loca from glyph sizes (0 = empty glyph).
inline Bytes locaLong(const std::vector<uint32_t>& sizes)
{
    Bytes b;
    uint32_t at = 0;
    put32(b, at);
    for (const uint32_t s : sizes) {
        at += s;
        put32(b, at);
    }
    return b;
}

class SfntBuilder {
public:
    explicit SfntBuilder(uint32_t version = 0x00010000) : m_version(version) {}

    SfntBuilder& add(const std::string& tag, Bytes data)
    {
        m_tables.emplace_back(tag, std::move(data));
        return *this;
    }

    Bytes build() const
    {
        Bytes b;
        put32(b, m_version);
        put16(b, uint16_t(m_tables.size()));
        put16(b, 0);
        put16(b, 0);
        put16(b, 0);
        std::size_t offset = 12 + 16 * m_tables.size();
        Bytes body;
        for (const auto& [tag, data] : m_tables) {
            for (int i = 0; i < 4; ++i)
                b.push_back(i < int(tag.size()) ? uint8_t(tag[i]) : uint8_t(' '));
            put32(b, 0);
            put32(b, uint32_t(offset + body.size()));
            put32(b, uint32_t(data.size()));
            body.insert(body.end(), data.begin(), data.end());
            while (body.size() % 4)
                body.push_back(0);
        }
        b.insert(b.end(), body.begin(), body.end());
        return b;
    }

private:
    uint32_t m_version;
    std::vector<std::pair<std::string, Bytes>> m_tables;
};

// A minimal font that parses: a family name and `glyphs` glyphs in a glyf table.
inline SfntBuilder basicFont(const std::u16string& family = u"Test Family", uint16_t glyphs = 10)
{
    SfntBuilder b;
    b.add("maxp", maxpTable(glyphs)).add("glyf", Bytes(4, 0)).add("name", nameTable({winName(1, family)}));
    return b;
}

}  // namespace Kernova::Test
