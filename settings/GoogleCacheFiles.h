#pragma once

#include <cstdint>
#include <string>

namespace Kernova::Settings {

// The files of the Google Fonts download cache that maintenance counts and
// clears: regular, non-hidden files directly in the folder (looked at with
// lstat; links and subfolders are never followed, counted or deleted) whose
// names are of the kinds the download cache writes (".ttf" and ".otf").
struct CacheFolderTotals {
    std::int64_t files = 0;
    std::int64_t bytes = 0;
};

bool isCacheFileName(const std::string& name);
CacheFolderTotals measureCacheFolder(const std::string& folder);
// The number of files deleted; one that cannot be deleted is not counted.
std::int64_t clearCacheFolder(const std::string& folder);

}  // namespace Kernova::Settings
