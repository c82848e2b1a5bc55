#pragma once

// Duplicate copies of one face among the catalogued fonts: filing the rows
// under a cluster key during the scan, the re-check after it, the ranking
// that picks the copy to keep, and the texts the cluster records show.
// Plain C++; runs on the scan thread.

#include "db/DbFontRecord.h"
#include "db/FontDatabaseRecords.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Kernova {

// Lower-cased family "||" lower-cased style "||variable" or "||static" "||"
// lower-cased format; only ASCII letters are lowered.
std::string duplicateClusterKey(const DbFontRecord& row);

// The number a version string starts with: the first run of digits with at
// most one "."; 1.0 when there is none or it cannot be read.
double versionNumber(std::string_view version);

// The short version shown to the user: "Version 2.015;PS 2.000" -> "v2.015".
std::string versionLabel(const std::string& version);

// "0 B", "1023 B", "1 KB", "1.5 MB".
std::string formatFileSize(uint64_t bytes);

// True when copy `a` is the better copy to keep: the higher version (numbers
// compared to four decimals), then the greater version text, a classified
// copy, the "OTF" format, the later modification time, the larger file. Two
// copies equal in all of these are ordered by path, so any input order gives
// the same ranking.
bool duplicateRankBefore(const DbFontRecord& a, const DbFontRecord& b);

// One recorded cluster: the copies in ranked order, the preferred copy first.
// A copy's filePath is its face key; `movable[i]` tells whether copy i's
// file may leave its place for it: a plain file always, a collection only
// when every face of it the scan met is a redundant copy.
struct DuplicateCluster {
    std::vector<DbFontRecord> copies;
    std::vector<bool> movable;
};

// What building the clusters needs from outside.
struct DuplicateClusterServices {
    // The scan's exclusion test, asked again at the end of the scan.
    std::function<bool(const DbFontRecord&)> excluded;
    // Whether the file is still there; by default its status is asked for.
    // Asked with the file's path, never a face key.
    std::function<bool(const std::string& path)> exists;
    // The version string read from the file; empty when it cannot be parsed.
    std::function<std::string(const std::string& path)> readVersion;
    // Writes the classification handed over to a preferred copy.
    std::function<void(const std::vector<ClassificationUpdate>&)> writeClassifications;
};

// The cluster map of one scan, in the order the clusters were first seen.
class DuplicateClusterMap {
public:
    void reserve(std::size_t rows);
    void file(const DbFontRecord& row);

    // The re-checked, ranked clusters of at least two copies. Paths naming
    // the same file (links, hard links) count as one copy, the one that is
    // not a link kept. A preferred copy without a classification inherits
    // the first classified copy's.
    std::vector<DuplicateCluster> build(const DuplicateClusterServices& services) const;

private:
    std::unordered_map<std::string, std::size_t> m_index;
    std::vector<std::vector<DbFontRecord>> m_clusters;
};

}  // namespace Kernova
