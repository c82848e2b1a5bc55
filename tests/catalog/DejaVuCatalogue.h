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

// Every TrueType and OpenType file in `folder` (and, with `recursive`, the
// folders below it) as the scanner records it; files the parser refuses are
// left out.
inline std::vector<CachedFontEntry> folderFontEntries(const std::filesystem::path& folder, bool recursive = false)
{
    std::vector<CachedFontEntry> entries;
    const auto take = [&](const std::filesystem::directory_entry& file) {
        std::error_code ec;
        const std::string ext = file.path().extension().string();
        if (!file.is_regular_file(ec) || (ext != ".ttf" && ext != ".otf"))
            return;
        CachedFontEntry e;
        if (!parseFontFile(file.path().string(), e.info))
            return;
        e.fileSize = static_cast<int64_t>(file.file_size(ec));
        e.lastWriteTime = 1;
        entries.push_back(std::move(e));
    };
    std::error_code ec;
    if (recursive) {
        for (const auto& file : std::filesystem::recursive_directory_iterator(folder, ec))
            take(file);
    } else {
        for (const auto& file : std::filesystem::directory_iterator(folder, ec))
            take(file);
    }
    return entries;
}

// The family names stored, in the database's order.
inline std::vector<std::string> storeFolderFonts(FontDatabase& db, const std::filesystem::path& folder,
                                                 bool recursive = false)
{
    const std::vector<CachedFontEntry> entries = folderFontEntries(folder, recursive);
    if (entries.empty() || !db.putBatch(entries))
        return {};
    return db.getUniqueFontNames(0, 0, "", {});
}

}  // namespace Kernova::Test
