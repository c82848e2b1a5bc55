// FontDatabase: moving the database files to another folder, with byte
// progress, and removing what a killed move left behind.
#include "db/FontDatabase.h"
#include "db/StorageMove.h"

#include "platform/DescriptorWrites.h"
#include "platform/Logger.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace Kernova {

namespace fs = std::filesystem;

namespace {

// The three databases of the data folder; each is followed by its two
// write-ahead companions.
const char* const kDatabaseFiles[] = {"font_cache.db", "specimens.db", "visual_fingerprints.db"};
const char* const kCompanions[] = {"", "-wal", "-shm"};

std::vector<std::string> movedNames()
{
    std::vector<std::string> names;
    for (const char* database : kDatabaseFiles)
        for (const char* companion : kCompanions)
            names.push_back(std::string(database) + companion);
    return names;
}

fs::path moveNotePath()
{
    return fs::path(FontDatabase::getDefaultDataDirectory()) / kStorageMoveNote;
}

// Removes `path` only when it is a regular file itself (a link is never
// followed, nor removed in place of its target).
bool removeRegularFile(const fs::path& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return ::unlink(path.c_str()) == 0;
}

int removeTemporaryCopies(const fs::path& folder)
{
    int removed = 0;
    for (const auto& name : movedNames()) {
        const fs::path copy = folder / (name + kStorageMoveSuffix);
        if (removeRegularFile(copy)) {
            ++removed;
            logInfo("Removed the partial copy of an interrupted storage move: " + copy.string());
        }
    }
    return removed;
}

// Names the target in the default folder before the first byte is copied,
// written whole and renamed into place.
void writeMoveNote(const std::string& target)
{
    const fs::path note = moveNotePath();
    const fs::path temporary = note.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << target << '\n';
        out.flush();
        if (!out) {
            logWarn("Could not note the storage move in progress: " + note.string());
            return;
        }
    }
    std::error_code ec;
    fs::rename(temporary, note, ec);
    if (ec)
        logWarn("Could not note the storage move in progress: " + ec.message());
}

void removeMoveNote()
{
    removeRegularFile(moveNotePath());
}

// Copies `source` to a new file `destination` (never through a link there),
// with the source's permission bits, reporting each block. Kernel-side copy
// where the file systems allow it, else reads and writes. The copy is on
// disk before it returns: each block is handed to the disk as soon as it is
// copied, so the final flush waits only for the last ones instead of the
// whole file.
bool copyWithProgress(const fs::path& source, const fs::path& destination, std::uint64_t& copiedSoFar,
                      std::uint64_t total, const StorageMoveProgress& progress, std::string& why)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        why = std::strerror(errno);
        ::close(in);
        return false;
    }
    const int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                           st.st_mode & 0777);
    if (out < 0) {
        why = std::strerror(errno);
        ::close(in);
        return false;
    }
    constexpr std::size_t kBlock = 8u << 20;
    bool kernelCopy = true;
    std::vector<char> buffer;
    bool ok = true;
    off64_t offset = 0;
    for (;;) {
        ssize_t n = -1;
        if (kernelCopy) {
            n = ::copy_file_range(in, nullptr, out, nullptr, kBlock, 0);
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                          errno == EPERM)) {
                kernelCopy = false;
                continue;
            }
        } else {
            if (buffer.empty())
                buffer.resize(1u << 20);
            n = ::read(in, buffer.data(), buffer.size());
            for (ssize_t written = 0; n > 0 && written < n;) {
                const ssize_t w = ::write(out, buffer.data() + written, static_cast<std::size_t>(n - written));
                if (w < 0) {
                    if (errno == EINTR)
                        continue;
                    n = -1;
                    break;
                }
                written += w;
            }
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            why = std::strerror(errno);
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // Starts the write-back of this block and returns at once; errors
        // surface in the flush below.
        ::sync_file_range(out, offset, n, SYNC_FILE_RANGE_WRITE);
        offset += n;
        copiedSoFar += static_cast<std::uint64_t>(n);
        if (progress)
            progress(copiedSoFar, total);
    }
    if (ok && ::fdatasync(out) != 0) {
        why = std::strerror(errno);
        ok = false;
    }
    ::close(in);
    if (::close(out) != 0 && ok) {
        why = std::strerror(errno);
        ok = false;
    }
    return ok;
}

// Puts the entries of `folder` (new names, renames) on disk.
using Platform::syncFolder;

}  // namespace

int removeInterruptedMoveCopies()
{
    const fs::path note = moveNotePath();
    struct stat st {};
    if (::lstat(note.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    std::string target;
    {
        std::ifstream in(note, std::ios::binary);
        std::getline(in, target);
    }
    int removed = 0;
    // Only an absolute folder is believed; the note is ours, but a stray
    // relative text would name a folder under the working one.
    if (!target.empty() && fs::path(target).is_absolute())
        removed = removeTemporaryCopies(target);
    removeMoveNote();
    return removed;
}

bool FontDatabase::migrateStorageLocation(const std::string& targetFolder, std::string& error)
{
    return moveStorageLocation(*this, targetFolder, error);
}

bool moveStorageLocation(FontDatabase& db, const std::string& targetFolder, std::string& error,
                         const StorageMoveProgress& progress)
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
    const std::string current = FontDatabase::getDataDirectory();
    if (fs::equivalent(current, target, ec) && !ec) {
        error = "Target directory is identical to current directory.";
        return false;
    }
    logInfo("Migrating database storage from " + current + " to " + targetFolder);
    // What an earlier, killed move may have left in either place.
    removeInterruptedMoveCopies();
    removeTemporaryCopies(target);

    db.checkpointWal(true);
    db.close();

    // Every file is first copied under a temporary name beside its place;
    // only when all copies exist do they take their names. A failed copy
    // leaves the target as it was and the program on the old folder.
    struct Copy {
        fs::path source;
        fs::path temporary;
        fs::path final;
    };
    std::vector<Copy> planned;
    std::vector<fs::path> staleCompanions;  // companions the target holds but the source does not
    std::uint64_t total = 0;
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
            const auto size = fs::file_size(source, ec);
            total += ec ? 0 : size;
            planned.push_back({source, fs::path(destination.string() + kStorageMoveSuffix), destination});
        }
    }

    std::vector<const Copy*> copies;  // temporaries written so far
    const auto failWith = [&](const std::string& why) {
        logWarn(why);
        error = why;
        for (const Copy* c : copies)
            removeRegularFile(c->temporary);
        removeMoveNote();
        if (!db.initialize())
            logError("The catalogue could not be opened again on its old folder after a failed move");
        return false;
    };
    writeMoveNote(targetFolder);
    std::uint64_t copied = 0;
    if (progress)
        progress(0, total);
    for (const Copy& copy : planned) {
        const std::string name = copy.final.filename().string();
        // Only a missing name or a regular file can take the copy's place.
        const fs::file_status existing = fs::symlink_status(copy.final, ec);
        if (fs::exists(existing) && !fs::is_regular_file(existing))
            return failWith("Could not copy " + name + ": " +
                            (fs::is_directory(existing) ? std::string("Is a directory") : std::string("File exists")));
        std::string why;
        const bool ok = copyWithProgress(copy.source, copy.temporary, copied, total, progress, why);
        copies.push_back(&copy);
        if (!ok)
            return failWith("Could not copy " + name + ": " + why);
    }
    for (std::size_t i = 0; i < planned.size(); ++i) {
        fs::rename(planned[i].temporary, planned[i].final, ec);
        if (ec) {
            // The copies already in place are ours and incomplete as a set.
            for (std::size_t j = 0; j < i; ++j)
                removeRegularFile(planned[j].final);
            return failWith("Could not copy " + planned[i].final.filename().string() + ": " + ec.message());
        }
    }
    for (const auto& stale : staleCompanions)
        removeRegularFile(stale);
    // The copies' names are on disk before the location names their folder.
    syncFolder(target);

    FontDatabase::writeStorageLocation(targetFolder);
    if (!fs::equivalent(FontDatabase::getDataDirectory(), target, ec) || ec) {
        // Not recorded: a later start would not find the library there, so
        // the program stays where it was (recorded again, should the new
        // location have been half-taken) and the copies go.
        FontDatabase::writeStorageLocation(current);
        for (const Copy& copy : planned)
            removeRegularFile(copy.final);
        copies.clear();
        return failWith("Could not record the new storage location.");
    }
    removeMoveNote();
    if (db.initialize()) {
        logInfo("Database migration completed successfully.");
        return true;
    }
    // The program goes on where it was rather than with no database at all.
    error = "Failed to reinitialize database at new location.";
    logError(error);
    FontDatabase::writeStorageLocation(current);
    if (!db.initialize())
        logError("The catalogue could not be opened again on its old folder after a failed move");
    return false;
}

}  // namespace Kernova
