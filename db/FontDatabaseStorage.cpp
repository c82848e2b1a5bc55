// FontDatabase: moving the database files to another folder.
#include "db/FontDatabase.h"

#include "platform/Logger.h"

#include <filesystem>
#include <system_error>

namespace Kernova {

namespace fs = std::filesystem;

namespace {

// The three databases of the data folder; each is followed by its two
// write-ahead companions.
const char* const kDatabaseFiles[] = {"font_cache.db", "specimens.db", "visual_fingerprints.db"};
const char* const kCompanions[] = {"", "-wal", "-shm"};
const char* const kCopySuffix = ".kernova-move";

}  // namespace

bool FontDatabase::migrateStorageLocation(const std::string& targetFolder, std::string& error)
{
    if (targetFolder.empty()) {
        error = "Target directory path is empty.";
        return false;
    }
    const fs::path target(targetFolder);
    std::error_code ec;
    if (!fs::exists(target, ec)) {
        ec.clear();
        if (!fs::create_directories(target, ec)) {
            error = "Could not create target directory: " + ec.message();
            return false;
        }
    }
    const std::string current = getDataDirectory();
    if (fs::equivalent(current, target, ec) && !ec) {
        error = "Target directory is identical to current directory.";
        return false;
    }
    logInfo("Migrating database storage from " + current + " to " + targetFolder);

    FontDatabase& db = getInstance();
    db.checkpointWal(true);
    db.close();

    // Every file is first copied under a temporary name beside its place;
    // only when all copies exist do they take their names. A failed copy
    // leaves the target as it was and the program on the old folder.
    struct Copy {
        fs::path temporary;
        fs::path final;
    };
    std::vector<Copy> copies;
    std::vector<fs::path> staleCompanions;  // companions the target holds but the source does not
    const auto discardCopies = [&copies] {
        std::error_code ignored;
        for (const auto& c : copies)
            fs::remove(c.temporary, ignored);
    };
    for (const char* database : kDatabaseFiles) {
        for (const char* companion : kCompanions) {
            const std::string name = std::string(database) + companion;
            const fs::path source = fs::path(current) / name;
            const fs::path destination = target / name;
            if (!fs::exists(source, ec)) {
                // An old log beside a newer copy of its database would be
                // replayed into it: the target must not keep one.
                if (companion[0] != '\0')
                    staleCompanions.push_back(destination);
                continue;
            }
            Copy copy{fs::path(destination.string() + kCopySuffix), destination};
            ec.clear();
            // Only a missing name or a regular file can take the copy's place.
            const fs::file_status existing = fs::symlink_status(destination, ec);
            if (fs::exists(existing) && !fs::is_regular_file(existing))
                ec = std::make_error_code(fs::is_directory(existing) ? std::errc::is_a_directory
                                                                     : std::errc::file_exists);
            else
                fs::copy_file(source, copy.temporary, fs::copy_options::overwrite_existing, ec);
            if (ec) {
                logWarn("Could not copy " + name + ": " + ec.message());
                error = "Could not copy " + name + ": " + ec.message();
                fs::remove(copy.temporary, ec);
                discardCopies();
                db.initialize();
                return false;
            }
            copies.push_back(std::move(copy));
        }
    }
    for (std::size_t i = 0; i < copies.size(); ++i) {
        fs::rename(copies[i].temporary, copies[i].final, ec);
        if (ec) {
            const std::string name = copies[i].final.filename().string();
            logWarn("Could not copy " + name + ": " + ec.message());
            error = "Could not copy " + name + ": " + ec.message();
            // The copies already in place are ours and incomplete as a set.
            std::error_code ignored;
            for (std::size_t j = 0; j < i; ++j)
                fs::remove(copies[j].final, ignored);
            discardCopies();
            db.initialize();
            return false;
        }
    }
    for (const auto& stale : staleCompanions)
        fs::remove(stale, ec);

    writeStorageLocation(targetFolder);
    if (db.initialize()) {
        logInfo("Database migration completed successfully.");
        return true;
    }
    // The program goes on where it was rather than with no database at all.
    error = "Failed to reinitialize database at new location.";
    logError(error);
    writeStorageLocation(current);
    db.initialize();
    return false;
}

}  // namespace Kernova
