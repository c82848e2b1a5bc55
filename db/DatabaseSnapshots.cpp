// DatabaseSnapshots: full catalogue copies in one folder, the newest kept.
#include "db/DatabaseSnapshots.h"

#include "db/FontDatabase.h"
#include "platform/Logger.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace Kernova {

namespace fs = std::filesystem;

namespace {

const std::string kPrefix = "kernova_backup_";
const std::string kSuffix = ".db";

// True when the `count` characters from `from` on exist and are digits. The bounds check lets
// isSnapshotName pass positions without checking the length for each.
bool allDigits(const std::string& text, std::size_t from, std::size_t count)
{
    if (from + count > text.size())
        return false;
    // The cast matters for bytes above 127: isdigit is undefined for a negative char.
    for (std::size_t i = from; i < from + count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

}  // namespace

DatabaseSnapshots::DatabaseSnapshots(FontDatabase& database, fs::path folder)
    : m_database(database), m_folder(std::move(folder))
{
}

// The fields have fixed widths and run from year to second, so names sort as text in the order of
// their local times. The same stamp can come up twice when clocks are set back.
std::string DatabaseSnapshots::fileNameFor(std::time_t localTime)
{
    std::tm parts{};
    localtime_r(&localTime, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &parts);
    return kPrefix + stamp + kSuffix;
}

// The shortest valid name has 33 characters: 15 of prefix, 15 of stamp and 3 of suffix. The size
// check comes first, so the positions read below lie inside the name.
bool DatabaseSnapshots::isSnapshotName(const std::string& name)
{
    // kernova_backup_ yyyyMMdd _ hhmmss [_n] .db
    if (name.size() < kPrefix.size() + 15 + kSuffix.size() || name.compare(0, kPrefix.size(), kPrefix) != 0 ||
        name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
        return false;
    const std::size_t at = kPrefix.size();
    if (!allDigits(name, at, 8) || name[at + 8] != '_' || !allDigits(name, at + 9, 6))
        return false;
    const std::size_t rest = at + 15;
    const std::size_t end = name.size() - kSuffix.size();
    if (rest == end)
        return true;
    // Between the stamp and ".db" there may be an underscore with one to three digits: "_2" has
    // length 2 and "_100" has length 4, while a lone "_" is refused.
    return name[rest] == '_' && end - rest >= 2 && end - rest <= 4 && allDigits(name, rest + 1, end - rest - 1);
}

std::vector<DatabaseSnapshots::Snapshot> DatabaseSnapshots::list() const
{
    std::vector<Snapshot> found;
    std::error_code ec;
    // A missing folder gives an empty list, and an error midway ends the walk with what was found
    // so far; neither raises.
    for (fs::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!isSnapshotName(name))
            continue;
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // Seconds are widened to 64 bits before the multiplication, so the nanosecond count does
        // not overflow.
        found.push_back({it->path(), static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000LL +
                                         info.st_mtim.tv_nsec});
    }
    std::sort(found.begin(), found.end(), [](const Snapshot& a, const Snapshot& b) {
        // The modification time decides, not the stamp in the name. On a tie the greater name
        // counts as newer, so "..._2.db" comes before the plain name of the same second, as "_"
        // sorts after ".".
        return a.modifiedNs != b.modifiedNs ? a.modifiedNs > b.modifiedNs : a.path.filename() > b.path.filename();
    });
    return found;
}

std::vector<std::string> DatabaseSnapshots::prune(const fs::path& keep)
{
    std::vector<std::string> pruned;
    const std::vector<Snapshot> snapshots = list();
    // The list is newest first, so with five snapshots the indexes 3 and 4 are up for deletion.
    for (std::size_t i = kKept; i < snapshots.size(); ++i) {
        std::error_code ec;
        // Compares the files themselves, not their spelling, so `keep` is recognised through a
        // relative path or a link too. Skipping it does not spare another file in its place.
        if (!keep.empty() && fs::equivalent(snapshots[i].path, keep, ec) && !ec)
            continue;
        // Looked at again just before: only a regular file is unlinked.
        struct stat info {};
        if (::lstat(snapshots[i].path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (::unlink(snapshots[i].path.c_str()) != 0) {
            logWarn("Could not prune database snapshot " + snapshots[i].path.filename().string() + ": " +
                    std::strerror(errno));
            continue;
        }
        const std::string name = snapshots[i].path.filename().string();
        logInfo("Pruned old database snapshot backup (retention 3x): " + name);
        pruned.push_back(name);
    }
    return pruned;
}

// Shared by create and restore. It never prunes, so that each of them can choose when that
// happens.
bool DatabaseSnapshots::write(std::time_t localTime, fs::path& written, std::string& error)
{
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    struct stat folderInfo {};
    // The folder's actual state decides, not `ec`, which only supplies a reason for the message.
    if (::lstat(m_folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode)) {
        error = "Snapshot folder " + m_folder.string() + " cannot be used" + (ec ? ": " + ec.message() : ".");
        logError("DatabaseSnapshots: " + error);
        return false;
    }
    const std::string base = fileNameFor(localTime);
    fs::path target = m_folder / base;
    // Two snapshots in one second: the second takes "_2", "_3", ...
    for (int n = 2; n < 100; ++n) {
        struct stat existing {};
        // Only "no such file" ends the search; a name that cannot be looked at for another reason
        // is passed over like a taken one.
        if (::lstat(target.c_str(), &existing) != 0 && errno == ENOENT)
            break;
        target = m_folder / (base.substr(0, base.size() - kSuffix.size()) + "_" + std::to_string(n) + kSuffix);
    }
    struct stat existing {};
    // The loop's last turn sets "_99" without looking at it, so the name it ended on is checked
    // here.
    if (::lstat(target.c_str(), &existing) == 0) {
        error = "Backup file could not be created.";
        logError("DatabaseSnapshots: every name for this second is taken in " + m_folder.string());
        return false;
    }
    if (!m_database.backupDatabase(target.string(), error)) {
        logError("DatabaseSnapshots: snapshot to " + target.string() + " failed: " + error);
        return false;
    }
    written = target;
    return true;
}

bool DatabaseSnapshots::create(std::time_t localTime, fs::path& written, std::string& error)
{
    if (!write(localTime, written, error))
        return false;
    // Reached only after a successful write, so a failed snapshot never costs an older one.
    prune();
    return true;
}

bool DatabaseSnapshots::restore(const fs::path& chosen, std::time_t localTime, fs::path& safetyCopy,
                                std::string& error)
{
    std::string why;
    // Its reason goes to `why` first, so the caller's message can say that the safety copy failed
    // and not the restore.
    if (!write(localTime, safetyCopy, why)) {
        error = "Could not take a safety snapshot of the current library first: " + why;
        return false;
    }
    logInfo("Safety snapshot before restore: " + safetyCopy.string());
    const bool restored = m_database.restoreDatabaseFromFile(chosen.string(), error);
    if (!restored)
        logError("DatabaseSnapshots: restore from " + chosen.string() + " failed: " + error);
    // Runs after a failed restore too, since the safety copy has added a file either way. With
    // three snapshots and the oldest chosen, the copy makes four; the chosen one at index 3 is
    // kept, so four remain until a later prune.
    prune(chosen);
    return restored;
}

}  // namespace Kernova
