#pragma once

// Builds small sfnt files in memory for the parser and inspection tests: a
// table directory over given table bytes, just the tables a case needs, and
// big-endian helpers.

#include "fontfile/ByteReader.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Kernova::Test {

using Bytes = std::vector<uint8_t>;

inline void putU8(Bytes& b, uint8_t v) { b.push_back(v); }
inline void putU16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
inline void putU32(Bytes& b, uint32_t v)
{
    putU16(b, uint16_t(v >> 16));
    putU16(b, uint16_t(v));
}
inline void putTag(Bytes& b, const std::string& tag)
{
    for (std::size_t i = 0; i < 4; ++i)
        b.push_back(i < tag.size() ? uint8_t(tag[i]) : uint8_t(' '));
}
// Fixed 16.16 from a whole or fractional number.
inline void putFixed(Bytes& b, double v) { putU32(b, uint32_t(int32_t(v * 65536.0))); }

inline void setU16(Bytes& b, std::size_t pos, uint16_t v)
{
    b.at(pos) = uint8_t(v >> 8);
    b.at(pos + 1) = uint8_t(v);
}
inline void setU32(Bytes& b, std::size_t pos, uint32_t v)
{
    setU16(b, pos, uint16_t(v >> 16));
    setU16(b, pos + 2, uint16_t(v));
}

// UTF-16BE bytes of BMP text.
inline Bytes utf16be(const std::u16string& s)
{
    Bytes b;
    for (char16_t c : s)
        putU16(b, uint16_t(c));
    return b;
}

struct NameRecord {
    uint16_t platform;
    uint16_t encoding;
    uint16_t language;
    uint16_t nameId;
    Bytes text;
};

// A format-0 name table holding the records in the given order.
inline Bytes nameTable(const std::vector<NameRecord>& records)
{
    Bytes b;
    putU16(b, 0);
    putU16(b, uint16_t(records.size()));
    putU16(b, uint16_t(6 + 12 * records.size()));
    Bytes storage;
    for (const auto& r : records) {
        putU16(b, r.platform);
        putU16(b, r.encoding);
        putU16(b, r.language);
        putU16(b, r.nameId);
        putU16(b, uint16_t(r.text.size()));
        putU16(b, uint16_t(storage.size()));
        storage.insert(storage.end(), r.text.begin(), r.text.end());
    }
    b.insert(b.end(), storage.begin(), storage.end());
    return b;
}

// A Windows (3, 1) record, US English unless told otherwise.
inline NameRecord winName(uint16_t nameId, const std::u16string& text, uint16_t language = 0x0409)
{
    return {3, 1, language, nameId, utf16be(text)};
}
// A Macintosh Roman (1, 0) record with the text's bytes as they stand.
inline NameRecord macName(uint16_t nameId, const std::string& text, uint16_t language = 0)
{
    return {1, 0, language, nameId, Bytes(text.begin(), text.end())};
}

inline Bytes maxpTable(uint16_t glyphs)
{
    Bytes b;
    putU32(b, 0x00005000);
    putU16(b, glyphs);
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
    setU16(b, 0, s.version);
    setU16(b, 4, s.weight);
    setU16(b, 6, s.width);
    setU16(b, 8, s.fsType);
    setU16(b, 30, s.familyClass);
    for (int i = 0; i < 10; ++i)
        b[32 + i] = s.panose[i];
    for (int i = 0; i < 4; ++i)
        setU32(b, 42 + 4 * i, s.ranges[i]);
    setU16(b, 86, uint16_t(s.xHeight));
    setU16(b, 88, uint16_t(s.capHeight));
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
    putU16(b, 4);
    putU16(b, 0);  // length, patched below
    putU16(b, 0);
    putU16(b, uint16_t(n * 2));
    putU16(b, 0);
    putU16(b, 0);
    putU16(b, 0);
    for (const auto& s : segs)
        putU16(b, s.first);
    putU16(b, 0);
    for (const auto& s : segs)
        putU16(b, s.first);
    for (const auto& s : segs)
        putU16(b, (glyphArray || s.first == 0xFFFF) ? (s.first == 0xFFFF ? 1 : 0) : uint16_t(s.second - s.first));
    for (uint32_t i = 0; i < n; ++i) {
        if (!glyphArray || segs[i].first == 0xFFFF)
            putU16(b, 0);
        else  // entry i of idRangeOffset points at glyph-array slot i
            putU16(b, uint16_t(2 * (n - i) + 2 * i));
    }
    if (glyphArray)
        for (const auto& s : segs)
            putU16(b, s.second);
    setU16(b, 2, uint16_t(b.size()));
    return b;
}

inline Bytes cmapFormat12(const std::vector<std::array<uint32_t, 3>>& groups)
{
    Bytes b;
    putU16(b, 12);
    putU16(b, 0);
    putU32(b, uint32_t(16 + 12 * groups.size()));
    putU32(b, 0);
    putU32(b, uint32_t(groups.size()));
    for (const auto& g : groups) {
        putU32(b, g[0]);
        putU32(b, g[1]);
        putU32(b, g[2]);
    }
    return b;
}

inline Bytes cmapFormat0(const std::map<uint8_t, uint8_t>& map)
{
    Bytes b;
    putU16(b, 0);
    putU16(b, 262);
    putU16(b, 0);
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
    putU16(b, 0);
    putU16(b, uint16_t(subtables.size()));
    uint32_t offset = uint32_t(4 + 8 * subtables.size());
    for (const auto& s : subtables) {
        putU16(b, s.platform);
        putU16(b, s.encoding);
        putU32(b, offset);
        offset += uint32_t(s.data.size());
    }
    for (const auto& s : subtables)
        b.insert(b.end(), s.data.begin(), s.data.end());
    return b;
}

inline Bytes headTable(int16_t indexToLocFormat)
{
    Bytes b(54, 0);
    setU16(b, 0, 1);
    setU16(b, 50, uint16_t(indexToLocFormat));
    return b;
}

// Long-format loca from glyph sizes (0 = empty glyph).
inline Bytes locaLong(const std::vector<uint32_t>& sizes)
{
    Bytes b;
    uint32_t at = 0;
    putU32(b, at);
    for (const uint32_t s : sizes) {
        at += s;
        putU32(b, at);
    }
    return b;
}

// An sfnt with the given version tag and tables, tables placed in order after
// the directory, each padded to four bytes.
class SfntBuilder {
public:
    explicit SfntBuilder(uint32_t version = 0x00010000) : m_version(version) {}

    SfntBuilder& add(const std::string& tag, Bytes data)
    {
        m_tables.emplace_back(tag, std::move(data));
        return *this;
    }

    // Directory position of record `index` in the built bytes (for patching
    // a record's offset at +8 and length at +12).
    static std::size_t recordPos(std::size_t index) { return 12 + 16 * index; }

    // The file bytes; table offsets count from `baseOffset` (for a face placed
    // that far into a collection).
    Bytes build(uint32_t baseOffset = 0) const
    {
        Bytes b;
        putU32(b, m_version);
        putU16(b, uint16_t(m_tables.size()));
        putU16(b, 0);
        putU16(b, 0);
        putU16(b, 0);
        uint32_t offset = baseOffset + uint32_t(12 + 16 * m_tables.size());
        Bytes body;
        for (const auto& [tag, data] : m_tables) {
            putTag(b, tag);
            putU32(b, 0);
            putU32(b, offset + uint32_t(body.size()));
            putU32(b, uint32_t(data.size()));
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

// One feature record of a layout table: its tag and, when uiNameId is not 0,
// feature parameters whose second word names the feature.
struct LayoutFeature {
    std::string tag;
    uint16_t uiNameId = 0;
};

// A GSUB or GPOS table with an empty script and lookup list and the given
// feature list (one feature table per record).
inline Bytes layoutTable(const std::vector<LayoutFeature>& features)
{
    Bytes b;
    putU32(b, 0x00010000);
    putU16(b, 0);   // script list
    putU16(b, 10);  // feature list
    putU16(b, 0);   // lookup list
    // Feature list at byte 10: count, records, then the feature tables.
    putU16(b, uint16_t(features.size()));
    std::size_t tableOffset = 2 + 6 * features.size();
    Bytes tables;
    for (const auto& f : features) {
        putTag(b, f.tag);
        putU16(b, uint16_t(tableOffset + tables.size()));
        if (f.uiNameId) {
            putU16(tables, 4);  // parameters right after this 4-byte feature table
            putU16(tables, 0);  // lookup count
            putU16(tables, 0);  // parameters version
            putU16(tables, f.uiNameId);
        } else {
            putU16(tables, 0);
            putU16(tables, 0);
        }
    }
    b.insert(b.end(), tables.begin(), tables.end());
    return b;
}

struct FvarAxis {
    std::string tag;
    double min, def, max;
    uint16_t nameId = 0;
    uint16_t flags = 0;
};

struct FvarInstance {
    uint16_t subfamilyNameId;
    std::vector<double> coordinates;
    uint16_t postScriptNameId = 0;  // written only when the record size has room
};

// An fvar table; `axisSize` and `instanceSize` default to the standard sizes
// (instances with a PostScript name ID).
inline Bytes fvarTable(const std::vector<FvarAxis>& axes, const std::vector<FvarInstance>& instances,
                       int axisSize = 20, int instanceSize = -1)
{
    if (instanceSize < 0)
        instanceSize = int(6 + 4 * axes.size());
    Bytes b;
    putU32(b, 0x00010000);
    putU16(b, 16);
    putU16(b, 2);
    putU16(b, uint16_t(axes.size()));
    putU16(b, uint16_t(axisSize));
    putU16(b, uint16_t(instances.size()));
    putU16(b, uint16_t(instanceSize));
    for (const auto& a : axes) {
        Bytes rec;
        putTag(rec, a.tag);
        putFixed(rec, a.min);
        putFixed(rec, a.def);
        putFixed(rec, a.max);
        putU16(rec, a.flags);
        putU16(rec, a.nameId);
        rec.resize(std::size_t(axisSize), 0);
        b.insert(b.end(), rec.begin(), rec.end());
    }
    for (const auto& inst : instances) {
        Bytes rec;
        putU16(rec, inst.subfamilyNameId);
        putU16(rec, 0);
        for (double c : inst.coordinates)
            putFixed(rec, c);
        putU16(rec, inst.postScriptNameId);
        rec.resize(std::size_t(instanceSize), 0);
        b.insert(b.end(), rec.begin(), rec.end());
    }
    return b;
}

inline std::filesystem::path writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

inline Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace Kernova::Test
