#pragma once

// Structure shared by the inspection readers: the table directory as a tag
// map, and the walk over the records of a name table.

#include "fontfile/ByteReader.h"
#include "fontfile/FontFileStream.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace Kernova {

// The four tag bytes as text, up to the first NUL byte.
std::string sfntTagText(uint32_t tag);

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

// Name ID -> decoded text from the `name` table of the map: the first
// non-empty string of an ID fills it, and every Windows string replaces it.
// Empty when the table is missing, outside the file, short or under 6 bytes.
std::map<uint16_t, std::string> readNameMap(const FontFileStream& file, uint64_t fileSize, const SfntTableMap& tables);

}  // namespace Kernova
