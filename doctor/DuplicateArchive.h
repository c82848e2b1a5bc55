#pragma once

// Archiving the redundant copies of duplicated fonts: each copy is unloaded,
// moved (never over another file) into "Individual_Archived" in the
// duplicates folder and recorded in duplicates_manifest.json there. Nothing
// is deleted. Runs on a deduplication job's worker; pause and cancel are
// read between items.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class FontActivator;

namespace Kernova {

struct DuplicateArchiveItem {
    std::string path;
    std::string reason;  // empty: "User archived redundant duplicate clone"
};

struct DuplicateArchiveServices {
    std::string duplicatesFolder;
    FontActivator* activator = nullptr;  // not owned; may be null
    // Forgets the archived files in the font database, the specimen cache
    // and the metadata cache; called once per batch.
    std::function<void(const std::vector<std::string>& paths)> forgetArchived;
    // Called on the worker after each item with the items processed (tests).
    std::function<void(uint64_t processed)> afterItem;
};

inline constexpr const char* kDuplicatesManifestName = "duplicates_manifest.json";
inline constexpr const char* kArchiveFolderName = "Individual_Archived";

namespace FontDoctorEngine {

struct DuplicateBatchProgress {
    uint64_t processed = 0;
    uint64_t total = 0;
    std::string currentFile;
};

using DuplicateProgressCallback = std::function<void(const DuplicateBatchProgress&)>;

// Archives the items; the number archived. `archived` receives the path of
// every archived item in order. Progress is reported every 25 items and for
// the last (never for a refused one); a set pause flag is polled every 80 ms.
uint64_t archiveDuplicates(const std::vector<DuplicateArchiveItem>& items, const std::atomic<bool>* cancel,
                           const std::atomic<bool>* pause, DuplicateProgressCallback progress,
                           std::vector<std::string>& archived, const DuplicateArchiveServices& services);
uint64_t archiveDuplicates(const std::vector<DuplicateArchiveItem>& items, const std::atomic<bool>* cancel,
                           DuplicateProgressCallback progress, std::vector<std::string>& archived,
                           const DuplicateArchiveServices& services);

}  // namespace FontDoctorEngine
}  // namespace Kernova
