#pragma once

// Builds small sfnt files in memory for the inspection tests: a table
// directory over given table bytes, name tables, and big-endian helpers.

#include <cstdint>
#include <filesystem>
#include <fstream>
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

// UTF-16BE bytes of ASCII or BMP text.
inline Bytes utf16be(const std::u16string& s)
{
    Bytes b;
    for (char16_t c : s)
        putU16(b, uint16_t(c));
    return b;
}
inline Bytes utf16be(const std::string& ascii)
{
    Bytes b;
    for (unsigned char c : ascii)
        putU16(b, c);
    return b;
}

struct NameEntry {
    uint16_t platform;
    uint16_t encoding;
    uint16_t language;
    uint16_t nameId;
    Bytes text;
};

// A format-0 name table holding the entries in the given order.
inline Bytes buildNameTable(const std::vector<NameEntry>& entries)
{
    Bytes b;
    putU16(b, 0);
    putU16(b, uint16_t(entries.size()));
    putU16(b, uint16_t(6 + 12 * entries.size()));
    Bytes storage;
    for (const auto& e : entries) {
        putU16(b, e.platform);
        putU16(b, e.encoding);
        putU16(b, e.language);
        putU16(b, e.nameId);
        putU16(b, uint16_t(e.text.size()));
        putU16(b, uint16_t(storage.size()));
        storage.insert(storage.end(), e.text.begin(), e.text.end());
    }
    b.insert(b.end(), storage.begin(), storage.end());
    return b;
}

// A Windows (3, 1, 0x0409) entry with ASCII text.
inline NameEntry winName(uint16_t nameId, const std::string& text, uint16_t language = 0x0409)
{
    return {3, 1, language, nameId, utf16be(text)};
}
inline NameEntry macName(uint16_t nameId, const std::string& text, uint16_t language = 0)
{
    return {1, 0, language, nameId, Bytes(text.begin(), text.end())};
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

// One feature record of a layout table: its tag and, when uiNameId is not 0,
// feature parameters whose second word names the feature.
struct LayoutFeature {
    std::string tag;
    uint16_t uiNameId = 0;
};

// A GSUB or GPOS table with an empty script and lookup list and the given
// feature list (one feature table per record).
inline Bytes buildLayoutTable(const std::vector<LayoutFeature>& features)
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
inline Bytes buildFvar(const std::vector<FvarAxis>& axes, const std::vector<FvarInstance>& instances,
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

inline constexpr uint32_t tagOf(const char (&t)[5])
{
    return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8)
         | uint32_t(uint8_t(t[3]));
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
