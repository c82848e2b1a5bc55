/*
 * Gives inspection code a font file opened as a stream together with one parsed face, and reads
 * whole tables from it on demand. Opening resolves the path and face index first; readNameMap then
 * loads the name table, walks its records and settles on one text for each name ID.
 */
#include "fontfile/SfntTables.h"

#include "fontfile/FaceKey.h"

#include "fontfile/NameDecoding.h"

namespace Kernova {

std::string sfntTagText(uint32_t tag)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((tag >> shift) & 0xFF);
        // A NUL ends the text, so 0x41420000 gives "AB".
        if (c == '\0')
            break;
        text.push_back(c);
    }
    return text;
}

std::optional<std::vector<uint8_t>> StreamedFontFile::readTable(uint32_t tag) const
{
    const SfntTableRecord* r = face.find(tag);
    if (!r)
        return std::nullopt;
    return file.readExact(r->offset, r->length);
}

std::optional<StreamedFontFile> openStreamedFontFile(const std::string& path, uint32_t faceIndex)
{
    // A collection face's key names its file and face; an index given
    // explicitly wins.
    const FaceKeyParts key = splitFaceKey(path);
    auto opened = openFontFile(key.path, 12);
    if (!opened)
        return std::nullopt;
    // Index 0 counts as not given, so it can't override a key that names another face.
    auto face = openSfntFace(opened->file, opened->size, faceIndex != 0 ? faceIndex : key.faceIndex);
    if (!face)
        return std::nullopt;
    return StreamedFontFile{std::move(opened->file), opened->size, std::move(*face)};
}

void forEachNameRecord(const ByteReader& table, const std::function<void(const NameRecordView&)>& visit)
{
    if (const auto names = NameTable::from(table))
        names->forEach(visit);
}

std::map<uint16_t, std::string> readNameMap(const StreamedFontFile& font)
{
    std::map<uint16_t, std::string> names;
    const auto bytes = font.readTable(makeTag("name"));
    if (!bytes)
        return names;
    forEachNameRecord(ByteReader(*bytes), [&names](const NameRecordView& r) {
        std::string text = decodeNameString(r.bytes.data(), r.bytes.size(), r.platformId, r.encodingId);
        // Leaving before the map is touched keeps IDs without usable text out of the result.
        if (text.empty())
            return;
        // The lookup creates an empty slot for a new ID, which any platform may fill. Macintosh
        // "A", Windows "B", Macintosh "C" ends as "B".
        if (std::string& slot = names[r.nameId]; nameTextReplaces(slot, r.platformId))
            slot = std::move(text);
    });
    return names;
}

}  // namespace Kernova
