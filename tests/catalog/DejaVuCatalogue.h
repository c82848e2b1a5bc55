#pragma once

// Stores the fonts of a folder in a catalogue database the way the scanner
// does: each file through the real parser, all of them in one putBatch.

#include "db/FontDatabase.h"
#include "fontfile/FontFileParser.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace Kernova::Test {

inline const char* const kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

// The family names stored, in the database's order.
inline std::vector<std::string> storeFolderFonts(FontDatabase& db, const std::filesystem::path& folder)
{
    std::vector<CachedFontEntry> entries;
    std::error_code ec;
    for (const auto& file : std::filesystem::directory_iterator(folder, ec)) {
        if (file.path().extension() != ".ttf")
            continue;
        CachedFontEntry e;
        if (!parseFontFile(file.path().string(), e.info))
            continue;
        e.fileSize = static_cast<int64_t>(file.file_size(ec));
        e.lastWriteTime = 1;
        entries.push_back(std::move(e));
    }
    if (entries.empty() || !db.putBatch(entries))
        return {};
    return db.getUniqueFontNames(0, 0, "", {});
}

}  // namespace Kernova::Test
