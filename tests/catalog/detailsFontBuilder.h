#pragma once

// Small sfnt files made in a test: a table directory over the given tables,
// with helpers for the cmap, maxp and GSUB contents the glyph tests need.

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

inline uint32_t tagOf(const std::string& t)
{
    return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8)
         | uint32_t(uint8_t(t[3]));
}

// A TrueType-flavoured sfnt holding `tables` (tag -> bytes), in tag order.
inline Bytes buildSfnt(const std::map<std::string, Bytes>& tables)
{
    Bytes out;
    put32(out, 0x00010000);
    put16(out, uint32_t(tables.size()));
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    uint32_t offset = uint32_t(12 + 16 * tables.size());
    for (const auto& [tag, bytes] : tables) {
        put32(out, tagOf(tag));
        put32(out, 0);
        put32(out, offset);
        put32(out, uint32_t(bytes.size()));
        offset += uint32_t((bytes.size() + 3) & ~std::size_t(3));
    }
    for (const auto& [tag, bytes] : tables) {
        out.insert(out.end(), bytes.begin(), bytes.end());
        while (out.size() % 4)
            out.push_back(0);
    }
    return out;
}

inline Bytes maxpTable(uint32_t glyphs)
{
    Bytes b;
    put32(b, 0x00005000);
    put16(b, glyphs);
    return b;
}

// A cmap with one (3,10) format 12 subtable, one group per code.
inline Bytes cmapTable(const std::vector<std::pair<uint32_t, uint16_t>>& codes)
{
    Bytes b;
    put16(b, 0);
    put16(b, 1);
    put16(b, 3);
    put16(b, 10);
    put32(b, 12);
    put16(b, 12);
    put16(b, 0);
    put32(b, uint32_t(16 + 12 * codes.size()));
    put32(b, 0);
    put32(b, uint32_t(codes.size()));
    for (const auto& [code, glyph] : codes) {
        put32(b, code);
        put32(b, code);
        put32(b, glyph);
    }
    return b;
}

struct Ligature {
    uint16_t first;
    std::vector<uint16_t> rest;
    uint16_t glyph;
};

// A format 1 ligature substitution subtable over `ligatures` (first glyphs
// in ascending order, one ligature set per first glyph).
inline Bytes ligatureSubtable(const std::vector<Ligature>& ligatures)
{
    std::map<uint16_t, std::vector<const Ligature*>> sets;
    for (const Ligature& l : ligatures)
        sets[l.first].push_back(&l);
    Bytes b;
    put16(b, 1);
    put16(b, 0);  // coverage offset, set below
    put16(b, uint32_t(sets.size()));
    const std::size_t setOffsets = b.size();
    for (std::size_t i = 0; i < sets.size(); ++i)
        put16(b, 0);
    std::size_t index = 0;
    for (const auto& [first, list] : sets) {
        set16(b, setOffsets + 2 * index++, uint32_t(b.size()));
        const std::size_t setStart = b.size();
        put16(b, uint32_t(list.size()));
        const std::size_t ligOffsets = b.size();
        for (std::size_t i = 0; i < list.size(); ++i)
            put16(b, 0);
        for (std::size_t i = 0; i < list.size(); ++i) {
            set16(b, ligOffsets + 2 * i, uint32_t(b.size() - setStart));
            put16(b, list[i]->glyph);
            put16(b, uint32_t(list[i]->rest.size() + 1));
            for (uint16_t g : list[i]->rest)
                put16(b, g);
        }
    }
    set16(b, 2, uint32_t(b.size()));
    put16(b, 1);
    put16(b, uint32_t(sets.size()));
    for (const auto& [first, list] : sets)
        put16(b, first);
    return b;
}

// An extension subtable (format 1) wrapping `inner` of lookup type `type`.
inline Bytes extensionSubtable(uint16_t type, const Bytes& inner)
{
    Bytes b;
    put16(b, 1);
    put16(b, type);
    put32(b, 8);
    b.insert(b.end(), inner.begin(), inner.end());
    return b;
}

struct Lookup {
    uint16_t type;
    std::vector<Bytes> subtables;
};

// A GSUB 1.0 table with an empty script list, the feature tags given (each
// without lookups) and the lookups given.
inline Bytes gsubTable(const std::vector<std::string>& featureTags, const std::vector<Lookup>& lookups)
{
    Bytes b;
    put32(b, 0x00010000);
    put16(b, 10);  // script list
    put16(b, 0);   // feature list, set below
    put16(b, 0);   // lookup list, set below
    put16(b, 0);   // no scripts
    set16(b, 6, uint32_t(b.size()));
    const std::size_t featureList = b.size();
    put16(b, uint32_t(featureTags.size()));
    for (std::size_t i = 0; i < featureTags.size(); ++i) {
        put32(b, tagOf(featureTags[i]));
        put16(b, uint32_t(2 + 6 * featureTags.size() + 4 * i));
    }
    for (std::size_t i = 0; i < featureTags.size(); ++i) {
        put16(b, 0);
        put16(b, 0);
    }
    (void)featureList;
    set16(b, 8, uint32_t(b.size()));
    const std::size_t lookupList = b.size();
    put16(b, uint32_t(lookups.size()));
    const std::size_t lookupOffsets = b.size();
    for (std::size_t i = 0; i < lookups.size(); ++i)
        put16(b, 0);
    for (std::size_t i = 0; i < lookups.size(); ++i) {
        const std::size_t lookupStart = b.size();
        set16(b, lookupOffsets + 2 * i, uint32_t(lookupStart - lookupList));
        put16(b, lookups[i].type);
        put16(b, 0);
        put16(b, uint32_t(lookups[i].subtables.size()));
        const std::size_t subOffsets = b.size();
        for (std::size_t s = 0; s < lookups[i].subtables.size(); ++s)
            put16(b, 0);
        for (std::size_t s = 0; s < lookups[i].subtables.size(); ++s) {
            set16(b, subOffsets + 2 * s, uint32_t(b.size() - lookupStart));
            b.insert(b.end(), lookups[i].subtables[s].begin(), lookups[i].subtables[s].end());
        }
    }
    return b;
}

}  // namespace Kernova::Test
