#pragma once

// Pieces shared by the parser and the inspection readers on top of the face
// opener: tag text, the walk over name records, the name map, and the list
// of colour formats.

#include "fontfile/ByteReader.h"
#include "fontfile/FontFileStream.h"
#include "fontfile/SfntFace.h"
#include "fontfile/SfntViews.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Kernova {

// The four tag bytes as text, up to the first NUL byte.
std::string sfntTagText(uint32_t tag);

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

// A font file opened for the readers that look at a few tables through a
// stream, with its size and first face.
struct StreamedFontFile {
    FontFileStream file;
    uint64_t size = 0;
    SfntFace face;

    // The bytes of the face's table `tag`, read in one piece; nothing when the
    // face has no such table inside the file or the read comes back short.
    std::optional<std::vector<uint8_t>> readTable(uint32_t tag) const;
};

// Opens face `faceIndex` of `path`: a regular file of 12 bytes or more whose
// face the opener takes. Nothing otherwise.
std::optional<StreamedFontFile> openStreamedFontFile(const std::string& path, uint32_t faceIndex = 0);

using NameRecordView = NameTable::Record;

// Calls `visit` for each record of a name table whose string lies within the
// table, in record order; the walk ends at the stated count or at the first
// record that does not fit in the table.
void forEachNameRecord(const ByteReader& table, const std::function<void(const NameRecordView&)>& visit);

// How the readers settle several strings for one name ID: the first non-empty
// text fills the ID, and every Windows-platform text replaces what is there.
inline bool nameTextReplaces(const std::string& current, uint16_t platformId)
{
    return current.empty() || platformId == PlatformId::Windows;
}

// Name ID -> decoded text from the face's `name` table: the first non-empty
// string of an ID fills it, and every Windows string replaces it. Empty when
// the table is missing, outside the file or under 6 bytes.
std::map<uint16_t, std::string> readNameMap(const StreamedFontFile& font);

}  // namespace Kernova
