/*
 * Judges from its first bytes and its table directory whether a fetched file or buffer is a usable
 * font. Both entry points wrap their input in a source and hand it to checkSource, which runs the
 * cheap tests first: size, text look-alikes, signature. Plain sfnt fonts and collections then go
 * through openSfntFace, and face 0 must pass the directory and required-table checks.
 */
#include "google/FontFileCheck.h"

#include "fontfile/ByteReader.h"
#include "fontfile/FontFileStream.h"
#include "fontfile/SfntFace.h"

#include <algorithm>
#include <array>

namespace Kernova::Google {
namespace {

constexpr uint64_t kMinimumBytes = 1024;
constexpr uint32_t kMaxTables = 120;

bool looksLikeText(const ByteReader& head)
{
    const auto b0 = head.u8(0), b1 = head.u8(1);
    // Fewer than two readable bytes count as text, so the caller rejects them.
    if (!b0 || !b1)
        return true;
    if (*b0 == '<' && (*b1 == '!' || *b1 == 'h'))
        return true;
    return *b0 == '{' && (*b1 == '\n' || *b1 == '"');
}

bool hasRequiredTables(const SfntFace& face)
{
    for (const char* tag : {"cmap", "head", "hhea", "hmtx", "maxp"}) {
        // makeTag is given a five-character array, the type of the literals below, so the tag is
        // copied out of its pointer with a closing zero.
        const char t[5] = {tag[0], tag[1], tag[2], tag[3], 0};
        if (!face.has(makeTag(t)))
            return false;
    }
    static const std::array<uint32_t, 8> glyphTables = {makeTag("glyf"), makeTag("CFF "), makeTag("CFF2"),
                                                         makeTag("CBDT"), makeTag("CBLC"), makeTag("COLR"),
                                                         makeTag("SVG "), makeTag("sbix")};
    for (uint32_t tag : glyphTables)
        if (face.has(tag))
            return true;
    return false;
}

// The face's declared table count and every record inside the file: the
// opener keeps records whose table starts inside the file, so the check of
// their ends, and of their number against the header, is made here.
bool directoryIsWhole(SfntSource& source, const SfntFace& face)
{
    const auto header = FaceHeader::at(ByteReader(source.read(face.offset, FaceHeader::kSize)), 0);
    if (!header || header->numTables() < 1 || header->numTables() > kMaxTables)
        return false;
    // Catches records the opener dropped: a header announcing 12 tables with 11 kept records fails
    // here.
    if (face.tables.size() != header->numTables())
        return false;
    for (const SfntTableRecord& record : face.tables)
        if (record.end() > face.fileSize)
            return false;
    return true;
}

bool checkSource(SfntSource& source)
{
    if (source.size() < kMinimumBytes)
        return false;
    const auto first = source.read(0, 12);
    const ByteReader head(first);
    if (head.size() < 12 || looksLikeText(head))
        return false;
    const uint32_t signature = head.u32(0).value_or(0);
    // A wrapped font passes on its size and signature alone; its tables are not looked at.
    if (signature == makeTag("wOFF") || signature == makeTag("wOF2"))
        return true;
    if (signature != kSfntVersionTrueType && signature != makeTag("OTTO") && signature != makeTag("true")
        && signature != makeTag("ttcf"))
        return false;
    const auto face = openSfntFace(source, 0);
    if (!face)
        return false;
    return directoryIsWhole(source, *face) && hasRequiredTables(*face);
}

}  // namespace

bool isValidFontFile(const QString& path)
{
    const std::string p = path.toStdString();
    const auto size = FontFileStream::fileSize(p);
    // The size is settled before the file is opened, and the same number then bounds the stream
    // source.
    if (!size || *size < kMinimumBytes)
        return false;
    FontFileStream file(p);
    if (!file.isOpen())
        return false;
    StreamSfntSource source(file, *size);
    return checkSource(source);
}

bool isValidFontData(std::span<const uint8_t> bytes)
{
    MemorySfntSource source(bytes);
    return checkSource(source);
}

}  // namespace Kernova::Google
