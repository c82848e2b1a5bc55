#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace Kernova {

class FontDatabase;

// Full copies of the catalogue kept in one folder of this machine, named
// "kernova_backup_<yyyyMMdd_hhmmss>.db", the three newest kept.
//
// Only files this class names are ever listed or deleted: regular files
// directly in the folder (looked at with lstat, links never followed) whose
// names match the pattern exactly. Anything else in the folder is left alone.
//
// Not thread-safe by itself: the caller runs one operation at a time (the
// settings controller's maintenance queue). The database calls take the
// database's own locks.
class DatabaseSnapshots {
public:
    static constexpr std::size_t kKept = 3;

    struct Snapshot {
        std::filesystem::path path;
        std::int64_t modifiedNs = 0;  // last modification, nanoseconds since the epoch
    };

    DatabaseSnapshots(FontDatabase& database, std::filesystem::path folder);

    const std::filesystem::path& folder() const { return m_folder; }

    // "kernova_backup_20261217_235901.db" for that local time.
    static std::string fileNameFor(std::time_t localTime);
    // True for names of that form, optionally with "_<n>" before ".db" (a
    // second snapshot within the same second).
    static bool isSnapshotName(const std::string& name);

    // Writes a snapshot named for `localTime` (never over an existing file),
    // then prunes. False with the database's or the file system's reason.
    bool create(std::time_t localTime, std::filesystem::path& written, std::string& error);

    // The snapshots in the folder, newest first.
    std::vector<Snapshot> list() const;

    // Deletes every snapshot after the kKept newest; the names deleted, each
    // logged. A file that cannot be deleted is kept and not named; `keep`
    // (a file being restored from) is never deleted.
    std::vector<std::string> prune(const std::filesystem::path& keep = {});

    // Takes a safety snapshot of the live catalogue, then puts `chosen` in
    // its place through the database's verified restore. With no safety
    // snapshot nothing is restored. The safety snapshot is named in
    // `safetyCopy` whether or not the restore then succeeds. Pruning runs
    // after the restore, so a chosen file inside the folder is never
    // deleted before it is read.
    bool restore(const std::filesystem::path& chosen, std::time_t localTime, std::filesystem::path& safetyCopy,
                 std::string& error);

private:
    bool write(std::time_t localTime, std::filesystem::path& written, std::string& error);

    FontDatabase& m_database;
    std::filesystem::path m_folder;
};

}  // namespace Kernova
