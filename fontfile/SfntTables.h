#pragma once

// Structure shared by the parser and the inspection readers: the walks over
// the records of a table directory and of a name table, the table directory
// as a tag map, and the list of colour formats.

#include "fontfile/ByteReader.h"
#include "fontfile/FontFileStream.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Kernova {

// The four tag bytes as text, up to the first NUL byte.
std::string sfntTagText(uint32_t tag);

// One 16-byte record of a table directory.
struct TableRecordView {
    uint32_t tag = 0;
    uint32_t checkSum = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
};

// Calls `visit` for each record of a table directory (`directory` starts at
// the first record), in order; the walk ends after `count` records or at the
// first record that is not whole.
void forEachTableRecord(const ByteReader& directory, uint32_t count,
                        const std::function<void(const TableRecordView&)>& visit);

// The first record with `tag` whose table lies wholly inside `file`.
std::optional<ByteReader> firstFittingTable(const ByteReader& file, const std::vector<TableRecordView>& records,
                                            uint32_t tag);

// The directory limits of the parser and of the layout and variation readers:
// a header listing more than 200 tables is refused, and a record is taken
// when its table starts inside the file and is shorter than 50 MiB.
inline constexpr uint32_t kMaxSfntTables = 200;
bool isTakenTableRecord(const TableRecordView& record, uint64_t fileSize);

// Adds a colour format ("COLR", "SVG", ...) to a list such as "COLR/CPAL",
// unless the list holds it already.
inline void appendColorFormat(std::string& formats, std::string_view format)
{
    if (formats.empty())
        formats = format;
    else if (formats.find(format) == std::string::npos) {
        formats += '/';
        formats += format;
    }
}

struct SfntTableRange {
    uint32_t offset = 0;
    uint32_t length = 0;
};
using SfntTableMap = std::map<uint32_t, SfntTableRange>;

// Header and directory as the layout and variation readers take them: the
// header must be whole and list at most 200 tables; a record enters the map
// when its offset lies inside the file and its length is below 50 MiB (a later
// record of the same tag replaces an earlier one); a short read ends the
// directory. Nothing when the header is refused.
std::optional<SfntTableMap> readLayoutTableMap(const FontFileStream& file, uint64_t fileSize);

// A font file opened for the layout and variation readers, with its size and
// table map.
struct LayoutFontFile {
    FontFileStream file;
    uint64_t size = 0;
    SfntTableMap tables;
};

// Opens `path` for the layout and variation readers: a regular file of 12
// bytes or more whose header readLayoutTableMap takes. Nothing otherwise.
std::optional<LayoutFontFile> openLayoutFontFile(const std::string& path);

struct NameRecordView {
    uint16_t platformId = 0;
    uint16_t encodingId = 0;
    uint16_t languageId = 0;
    uint16_t nameId = 0;
    std::span<const uint8_t> bytes;  // the stored string, within the table
};

// Calls `visit` for each record of a name table whose string lies within the
// table, in record order. Records are 12 bytes from byte 6; the walk ends at
// the stated count or at the first record that does not fit in the table.
void forEachNameRecord(const ByteReader& table, const std::function<void(const NameRecordView&)>& visit);

// How the readers settle several strings for one name ID: the first non-empty
// text fills the ID, and every Windows-platform text replaces what is there.
inline bool nameTextReplaces(const std::string& current, uint16_t platformId)
{
    return current.empty() || platformId == 3;
}

// Name ID -> decoded text from the `name` table of the map: the first
// non-empty string of an ID fills it, and every Windows string replaces it.
// Empty when the table is missing, outside the file, short or under 6 bytes.
std::map<uint16_t, std::string> readNameMap(const FontFileStream& file, uint64_t fileSize, const SfntTableMap& tables);

}  // namespace Kernova
