/*
 * Turns WOFF and WOFF2 data held in memory into a plain sfnt font, within a size limit given by
 * the caller. The first four bytes choose the path. For WOFF, the table directory is checked in
 * full, compressed tables are inflated with zlib, and a new sfnt is laid out from the pieces;
 * WOFF2 is handed to libwoff2. Bad input is reported through the result's error text, with no font
 * bytes.
 */
#include "fontfile/WebFontDecoder.h"

#include "fontfile/ByteReader.h"

#include <woff2/decode.h>
#include <woff2/output.h>
#include <zlib.h>

#include <algorithm>
#include <limits>

namespace Kernova {

namespace {

// `transformed` decides how sourceOffset is read, so the two must change together. storedLength
// matters only while the table's bytes are still taken from the file.
struct TableEntry {
    uint32_t tag = 0;
    uint64_t sourceOffset = 0;  // in the file, or an index into the inflated tables
    uint64_t storedLength = 0;
    uint64_t length = 0;        // in the sfnt
    uint32_t checksum = 0;
    bool transformed = false;   // inflated: sourceOffset indexes the inflated tables
};

// Rounds up to a multiple of four: 5 gives 8, 8 stays 8, 0 stays 0. In 64 bits, a 32-bit length
// near its maximum cannot wrap.
uint64_t padded(uint64_t n) { return (n + 3) & ~uint64_t(3); }

// Big-endian, as sfnt requires. Like putU32 it overwrites bytes that must already exist, with no
// bounds check, so the buffer has to be full size beforehand.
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

// Sums big-endian 32-bit words, wrapping on overflow. Missing bytes of the last word count as
// zero: 01 02 03 04 05 gives 0x01020304 + 0x05000000 = 0x06020304, the same as over the padded
// table.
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
    // `tables` is a copy, so sorting leaves the caller's order alone. Numeric order of the tags
    // equals the byte order in which sfnt readers search the directory.
    std::sort(tables.begin(), tables.end(), [](const TableEntry& a, const TableEntry& b) { return a.tag < b.tag; });
    const uint16_t n = uint16_t(tables.size());
    uint64_t size = 12 + 16 * uint64_t(n);
    for (const TableEntry& t : tables)
        size += padded(t.length);
    // The zero fill also supplies the padding bytes after each table, which are not written again.
    std::vector<uint8_t> out(size, 0);
    // Finds the largest power of two not above n for the header's binary search fields. With 10
    // tables, power is 8 and log2 is 3, so the fields are 128, 3 and 160 - 128 = 32.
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
        // A stored checksum of 0 counts as absent and is computed from the table's bytes; any
        // other value is copied as given.
        putU32(out, record + 4, t.checksum ? t.checksum : tableChecksum(data));
        putU32(out, record + 8, uint32_t(offset));
        putU32(out, record + 12, uint32_t(t.length));
        // The record keeps the true length while the offset moves by the padded one: a 5-byte
        // table at 44 puts the next at 52.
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
    // The directory has 20 bytes per table, so 10 tables end at byte 244. Once this holds, the
    // reads in the loop below can be dereferenced without a test.
    if (!file.contains(44, uint64_t(*numTables) * 20))
        return failure("WOFF table directory runs past the end of the file");

    std::vector<TableEntry> tables;
    // Counts exactly what buildSfnt will allocate: tables of 5 and 8 bytes give 12 + 32 + 8 + 8 =
    // 60.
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
        // Tested before anything is inflated, so the stated lengths cannot make the buffers below
        // exceed the limit.
        if (total > maxBytes)
            return failure("WOFF file unwraps to more than the size limit");
        tables.push_back(t);
    }

    // Each compressed table inflated to exactly its stated length.
    std::vector<std::vector<uint8_t>> inflated(tables.size());
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const TableEntry& t = tables[i];
        // Equal lengths mean the table is stored uncompressed; it keeps its file offset, and its
        // slot in `inflated` stays empty.
        if (t.storedLength == t.length)
            continue;
        std::vector<uint8_t>& out = inflated[i];
        out.resize(t.length);
        // Holds the buffer's capacity going in and the bytes written coming out. Longer data makes
        // uncompress fail, and shorter data is caught by the comparison.
        uLongf produced = uLongf(t.length);
        const int rc = uncompress(out.data(), &produced, file.bytes().data() + t.sourceOffset, uLong(t.storedLength));
        if (rc != Z_OK || produced != t.length)
            return failure("WOFF table does not inflate to its stated length");
        // The index travels with the entry because buildSfnt sorts the tables, after which
        // position no longer tells which buffer belongs to which.
        tables[i].sourceOffset = i;  // index into `inflated`
        tables[i].transformed = true;
    }
    UnwrappedWebFont result;
    // The spans only borrow from `inflated` and the file, so both must outlive this call.
    result.sfnt = buildSfnt(*flavor, tables, [&](const TableEntry& t) -> std::span<const uint8_t> {
        if (t.transformed)
            return inflated[t.sourceOffset];
        return file.bytes().subspan(t.sourceOffset, t.storedLength);
    });
    return result;
}

// WOFF2 goes through Debian's libwoff2, which rebuilds the transformed
// glyf, loca and hmtx tables and writes collections whole. Its output is
// capped at our own size limit (its default, 30 MiB, lies below it), and it
// refuses a stream that claims an implausible compression ratio before it
// allocates for it.
UnwrappedWebFont unwrapWoff2(std::span<const uint8_t> bytes, uint64_t maxBytes)
{
    if (bytes.size() < 48)
        return failure("WOFF2 header is truncated");
    const std::size_t stated = woff2::ComputeWOFF2FinalSize(bytes.data(), bytes.size());
    // This size is just the file's claim, used to refuse early; SetMaxSize below limits what is
    // really written.
    if (stated > maxBytes)
        return failure("WOFF2 file unwraps to more than the size limit");
    std::string sfnt;
    woff2::WOFF2StringOut out(&sfnt);
    // The clamp keeps a 64-bit limit from being cut short where size_t is narrower.
    out.SetMaxSize(std::size_t(std::min<uint64_t>(maxBytes, std::numeric_limits<std::size_t>::max())));
    if (!woff2::ConvertWOFF2ToTTF(bytes.data(), bytes.size(), &out))
        return failure("WOFF2 data could not be decoded (damaged, or larger than the size limit)");
    // An sfnt offset table alone takes 12 bytes.
    if (out.Size() < 12)
        return failure("WOFF2 data decodes to no font");
    UnwrappedWebFont result;
    result.sfnt.assign(sfnt.begin(), sfnt.begin() + long(out.Size()));
    return result;
}

}  // namespace

// Data too short for a signature matches neither tag and gives None.
WebFontFormat webFontFormatOf(std::span<const uint8_t> bytes)
{
    const auto signature = ByteReader(bytes).u32(0);
    if (signature == makeTag("wOFF"))
        return WebFontFormat::Woff;
    if (signature == makeTag("wOF2"))
        return WebFontFormat::Woff2;
    return WebFontFormat::None;
}

// An already plain sfnt is refused here too, so callers should ask webFontFormatOf first when the
// input may be one.
UnwrappedWebFont unwrapWebFont(std::span<const uint8_t> bytes, uint64_t maxBytes)
{
    const ByteReader file(bytes);
    switch (webFontFormatOf(bytes)) {
    case WebFontFormat::Woff:
        return unwrapWoff(file, maxBytes);
    case WebFontFormat::Woff2:
        return unwrapWoff2(bytes, maxBytes);
    case WebFontFormat::None:
        break;
    }
    return failure("not a WOFF or WOFF2 file");
}

}  // namespace Kernova
