#include "fontfile/WebFontDecoder.h"

#include "fontfile/ByteReader.h"

#include <brotli/decode.h>
#include <zlib.h>

#include <algorithm>
#include <optional>

namespace Kernova {

namespace {

struct TableEntry {
    uint32_t tag = 0;
    uint64_t sourceOffset = 0;  // in the file (WOFF) or the inflated stream (WOFF2)
    uint64_t storedLength = 0;
    uint64_t length = 0;        // in the sfnt
    uint32_t checksum = 0;
    bool transformed = false;
};

uint64_t padded(uint64_t n) { return (n + 3) & ~uint64_t(3); }

void putU16(std::vector<uint8_t>& out, uint64_t at, uint16_t v)
{
    out[at] = uint8_t(v >> 8);
    out[at + 1] = uint8_t(v);
}

void putU32(std::vector<uint8_t>& out, uint64_t at, uint32_t v)
{
    out[at] = uint8_t(v >> 24);
    out[at + 1] = uint8_t(v >> 16);
    out[at + 2] = uint8_t(v >> 8);
    out[at + 3] = uint8_t(v);
}

uint32_t tableChecksum(std::span<const uint8_t> data)
{
    uint32_t sum = 0;
    for (std::size_t i = 0; i < data.size(); i += 4) {
        uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < data.size() ? data[i + k] : 0);
        sum += word;
    }
    return sum;
}

// Lays the tables out as an sfnt: offset table, records in tag order, data
// padded to four bytes. `dataOf` gives each table's bytes (their length is
// the entry's). The caller has checked the total against the cap.
template <typename DataOf>
std::vector<uint8_t> buildSfnt(uint32_t flavor, std::vector<TableEntry> tables, DataOf dataOf)
{
    std::sort(tables.begin(), tables.end(), [](const TableEntry& a, const TableEntry& b) { return a.tag < b.tag; });
    const uint16_t n = uint16_t(tables.size());
    uint64_t size = 12 + 16 * uint64_t(n);
    for (const TableEntry& t : tables)
        size += padded(t.length);
    std::vector<uint8_t> out(size, 0);
    uint16_t power = 1, log2 = 0;
    while (n > 0 && power * 2 <= n) {
        power *= 2;
        ++log2;
    }
    putU32(out, 0, flavor);
    putU16(out, 4, n);
    putU16(out, 6, uint16_t(power * 16));
    putU16(out, 8, log2);
    putU16(out, 10, uint16_t(n * 16 - power * 16));
    uint64_t offset = 12 + 16 * uint64_t(n);
    for (uint16_t i = 0; i < n; ++i) {
        const TableEntry& t = tables[i];
        const std::span<const uint8_t> data = dataOf(t);
        std::copy(data.begin(), data.end(), out.begin() + long(offset));
        const uint64_t record = 12 + 16 * uint64_t(i);
        putU32(out, record, t.tag);
        putU32(out, record + 4, t.checksum ? t.checksum : tableChecksum(data));
        putU32(out, record + 8, uint32_t(offset));
        putU32(out, record + 12, uint32_t(t.length));
        offset += padded(t.length);
    }
    return out;
}

UnwrappedWebFont failure(std::string why)
{
    UnwrappedWebFont result;
    result.error = std::move(why);
    return result;
}

UnwrappedWebFont unwrapWoff(const ByteReader& file, uint64_t maxBytes)
{
    const auto flavor = file.u32(4);
    const auto numTables = file.u16(12);
    if (!flavor || !numTables || !file.contains(0, 44))
        return failure("WOFF header is truncated");
    if (*numTables == 0)
        return failure("WOFF file holds no table");
    if (!file.contains(44, uint64_t(*numTables) * 20))
        return failure("WOFF table directory runs past the end of the file");

    std::vector<TableEntry> tables;
    uint64_t total = 12 + 16 * uint64_t(*numTables);
    for (uint16_t i = 0; i < *numTables; ++i) {
        const uint64_t at = 44 + uint64_t(i) * 20;
        TableEntry t;
        t.tag = *file.u32(at);
        t.sourceOffset = *file.u32(at + 4);
        t.storedLength = *file.u32(at + 8);
        t.length = *file.u32(at + 12);
        t.checksum = *file.u32(at + 16);
        if (!file.contains(t.sourceOffset, t.storedLength))
            return failure("WOFF table lies outside the file");
        if (t.storedLength > t.length)
            return failure("WOFF table is stored longer than it is");
        total += padded(t.length);
        if (total > maxBytes)
            return failure("WOFF file unwraps to more than the size limit");
        tables.push_back(t);
    }

    // Each compressed table inflated to exactly its stated length.
    std::vector<std::vector<uint8_t>> inflated(tables.size());
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const TableEntry& t = tables[i];
        if (t.storedLength == t.length)
            continue;
        std::vector<uint8_t>& out = inflated[i];
        out.resize(t.length);
        uLongf produced = uLongf(t.length);
        const int rc = uncompress(out.data(), &produced, file.bytes().data() + t.sourceOffset, uLong(t.storedLength));
        if (rc != Z_OK || produced != t.length)
            return failure("WOFF table does not inflate to its stated length");
        tables[i].sourceOffset = i;  // index into `inflated`
        tables[i].transformed = true;
    }
    UnwrappedWebFont result;
    result.sfnt = buildSfnt(*flavor, tables, [&](const TableEntry& t) -> std::span<const uint8_t> {
        if (t.transformed)
            return inflated[t.sourceOffset];
        return file.bytes().subspan(t.sourceOffset, t.storedLength);
    });
    return result;
}

constexpr uint32_t kKnownTags[63] = {
    makeTag("cmap"), makeTag("head"), makeTag("hhea"), makeTag("hmtx"), makeTag("maxp"), makeTag("name"),
    makeTag("OS/2"), makeTag("post"), makeTag("cvt "), makeTag("fpgm"), makeTag("glyf"), makeTag("loca"),
    makeTag("prep"), makeTag("CFF "), makeTag("VORG"), makeTag("EBDT"), makeTag("EBLC"), makeTag("gasp"),
    makeTag("hdmx"), makeTag("kern"), makeTag("LTSH"), makeTag("PCLT"), makeTag("VDMX"), makeTag("vhea"),
    makeTag("vmtx"), makeTag("BASE"), makeTag("GDEF"), makeTag("GPOS"), makeTag("GSUB"), makeTag("EBSC"),
    makeTag("JSTF"), makeTag("MATH"), makeTag("CBDT"), makeTag("CBLC"), makeTag("COLR"), makeTag("CPAL"),
    makeTag("SVG "), makeTag("sbix"), makeTag("acnt"), makeTag("avar"), makeTag("bdat"), makeTag("bloc"),
    makeTag("bsln"), makeTag("cvar"), makeTag("fdsc"), makeTag("feat"), makeTag("fmtx"), makeTag("fvar"),
    makeTag("gvar"), makeTag("hsty"), makeTag("just"), makeTag("lcar"), makeTag("mort"), makeTag("morx"),
    makeTag("opbd"), makeTag("prop"), makeTag("trak"), makeTag("Zapf"), makeTag("Silf"), makeTag("Glat"),
    makeTag("Gloc"), makeTag("Feat"), makeTag("Sill"),
};

// UIntBase128: at most five bytes, no leading zero byte, no overflow.
std::optional<uint32_t> readBase128(const ByteReader& file, uint64_t& at)
{
    uint32_t value = 0;
    for (int i = 0; i < 5; ++i) {
        const auto byte = file.u8(at++);
        if (!byte || (i == 0 && *byte == 0x80) || (value & 0xFE000000u))
            return std::nullopt;
        value = (value << 7) | (*byte & 0x7F);
        if ((*byte & 0x80) == 0)
            return value;
    }
    return std::nullopt;
}

UnwrappedWebFont unwrapWoff2(const ByteReader& file, uint64_t maxBytes)
{
    const auto flavor = file.u32(4);
    const auto numTables = file.u16(12);
    const auto totalCompressed = file.u32(20);
    if (!flavor || !numTables || !totalCompressed || !file.contains(0, 48))
        return failure("WOFF2 header is truncated");
    if (*flavor == makeTag("ttcf"))
        return failure("WOFF2 font collections are not read");
    if (*numTables == 0)
        return failure("WOFF2 file holds no table");

    std::vector<TableEntry> tables;
    uint64_t at = 48;
    uint64_t streamLength = 0;
    uint64_t total = 12 + 16 * uint64_t(*numTables);
    for (uint16_t i = 0; i < *numTables; ++i) {
        const auto flags = file.u8(at++);
        if (!flags)
            return failure("WOFF2 table directory is truncated");
        TableEntry t;
        const unsigned tagIndex = *flags & 0x3F;
        if (tagIndex == 63) {
            const auto tag = file.u32(at);
            if (!tag)
                return failure("WOFF2 table directory is truncated");
            t.tag = *tag;
            at += 4;
        } else {
            t.tag = kKnownTags[tagIndex];
        }
        const unsigned version = (*flags >> 6) & 3;
        const auto length = readBase128(file, at);
        if (!length)
            return failure("WOFF2 table length is not a valid number");
        t.length = *length;
        const bool outlineTable = t.tag == makeTag("glyf") || t.tag == makeTag("loca");
        t.transformed = outlineTable ? version != 3 : version != 0;
        t.storedLength = t.length;
        if (t.transformed) {
            const auto transformed = readBase128(file, at);
            if (!transformed)
                return failure("WOFF2 transformed length is not a valid number");
            t.storedLength = *transformed;
        }
        t.sourceOffset = streamLength;
        streamLength += t.storedLength;
        if (!t.transformed)
            total += padded(t.length);
        if (streamLength > maxBytes || total > maxBytes)
            return failure("WOFF2 file unwraps to more than the size limit");
        tables.push_back(t);
    }
    if (!file.contains(at, *totalCompressed))
        return failure("WOFF2 compressed data runs past the end of the file");

    std::vector<uint8_t> stream(streamLength);
    size_t produced = stream.size();
    const BrotliDecoderResult rc =
        BrotliDecoderDecompress(*totalCompressed, file.bytes().data() + at, &produced, stream.data());
    if (rc != BROTLI_DECODER_RESULT_SUCCESS || produced != streamLength)
        return failure("WOFF2 data does not decompress to the tables' stated lengths");

    UnwrappedWebFont result;
    std::vector<TableEntry> kept;
    for (const TableEntry& t : tables) {
        if (t.transformed)
            result.leftOutTransformedTables = true;
        else
            kept.push_back(t);
    }
    if (kept.empty())
        return failure("WOFF2 file holds only transformed tables");
    const ByteReader inflated(stream);
    result.sfnt = buildSfnt(*flavor, kept, [&](const TableEntry& t) -> std::span<const uint8_t> {
        return inflated.bytes().subspan(t.sourceOffset, t.length);
    });
    return result;
}

}  // namespace

WebFontFormat webFontFormatOf(std::span<const uint8_t> bytes)
{
    const auto signature = ByteReader(bytes).u32(0);
    if (signature == makeTag("wOFF"))
        return WebFontFormat::Woff;
    if (signature == makeTag("wOF2"))
        return WebFontFormat::Woff2;
    return WebFontFormat::None;
}

UnwrappedWebFont unwrapWebFont(std::span<const uint8_t> bytes, uint64_t maxBytes)
{
    const ByteReader file(bytes);
    switch (webFontFormatOf(bytes)) {
    case WebFontFormat::Woff:
        return unwrapWoff(file, maxBytes);
    case WebFontFormat::Woff2:
        return unwrapWoff2(file, maxBytes);
    case WebFontFormat::None:
        break;
    }
    return failure("not a WOFF or WOFF2 file");
}

}  // namespace Kernova
