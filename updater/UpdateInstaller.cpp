/*
 * Installs a package into a target folder as a small transaction, and undoes or completes one that
 * was cut short. installPackage first runs the recovery, then stages and syncs the new files in a
 * work folder inside the target, writes a journal of the planned changes, renames files into place
 * and writes a commit mark. The mark decides the outcome: with it, recovery just clears leftovers,
 * while a journal without it makes recovery roll the tree back. The order of journal, renames,
 * syncs and mark must therefore stay as it is. A folder lock keeps two runs apart.
 */
#include "updater/UpdateInstaller.h"

#include "platform/DescriptorWrites.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Kernova::Updater {

namespace {

// Lets a unique_ptr own the reader, so the many early returns of unpackPackage need no cleanup of
// their own.
struct ArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};

// libarchive may have no message for a failure.
std::string archiveError(archive* a)
{
    const char* message = archive_error_string(a);
    return message ? message : "unknown archive error";
}

// Reduces an entry name to one spelling, so that duplicates and reserved prefixes can be found by
// plain comparison. For example ".\docs//a.txt" becomes "docs/a.txt" and "docs/" becomes "docs". A
// name made up of slashes and dots such as "./" comes out empty, which unpackPackage refuses.
// Parts named ".." are kept as they are, so the raw name has to be checked separately.
std::string normalisedName(std::string_view name)
{
    std::string out;
    for (char c : name)
        out.push_back(c == '\\' ? '/' : c);
    while (!out.empty() && out.back() == '/')
        out.pop_back();
    // "./x" and "a//b" name the same file as "x" and "a/b".
    std::string clean;
    std::size_t start = 0;
    while (start <= out.size()) {
        const std::size_t end = out.find('/', start);
        const std::string part = out.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty() && part != ".") {
            if (!clean.empty())
                clean.push_back('/');
            clean += part;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return clean;
}

using Kernova::Platform::writeAll;

// Makes the parent folders of `relative` below `root`; records the new ones.
bool makeParents(const fs::path& root, const std::string& relative, std::vector<fs::path>* created)
{
    fs::path dir = root;
    const fs::path rel(relative);
    for (auto it = rel.begin(); it != rel.end(); ++it) {
        // The last part is the entry itself and is not created: "a/b/c.txt" makes "a" and "a/b".
        if (std::next(it) == rel.end())
            break;
        dir /= *it;
        struct stat st{};
        // lstat does not follow links, so a symbolic link in the place of a folder fails the
        // directory test instead of leading writes out of root.
        if (::lstat(dir.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return false;
            continue;
        }
        if (::mkdir(dir.c_str(), 0755) != 0)
            return false;
        if (created)
            created->push_back(dir);
    }
    return true;
}

// Flushes a file or folder to the disk; false when the system refuses.
bool syncPath(const fs::path& path, bool folder)
{
    const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The descriptor is closed whether or not fsync worked, and a failure of either one counts.
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// Writes a small file whole (fresh name, synced), then renames it into place
// and syncs its folder.
bool writeSmallFile(const fs::path& path, const std::string& text)
{
    const fs::path temporary = path.string() + ".new";
    ::unlink(temporary.c_str());
    // O_EXCL insists on a new file, which is why a leftover ".new" is unlinked first. The rename
    // comes after the fsync, so the final name does not appear before its content is on the disk.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    return ok && syncPath(path.parent_path(), true);
}

// Looks at the entry itself, so a dangling symbolic link counts as existing. A failed lstat for
// whatever reason reads as absent.
bool entryExists(const fs::path& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

// The work folder's parts.
struct WorkFolder {
    fs::path root, staging, rollback, journal, committed;
    explicit WorkFolder(const fs::path& target)
        : root(target / kWorkFolder), staging(root / "staging"), rollback(root / "rollback"),
          journal(root / "journal"), committed(root / "committed")
    {
    }
};

// An exclusive lock on the work folder, held while an install or a recovery
// runs, so the program starting meanwhile leaves the folder alone.
class FolderLock {
public:
    explicit FolderLock(const fs::path& folder)
    {
        m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // The attempt does not wait: if another open descriptor holds the lock, it fails at once.
        // Closing the descriptor releases the lock, so the destructor needs no explicit unlock.
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            // Read before close, which may change errno. It separates a lock held elsewhere from
            // other failures, and recovery reports the two differently.
            m_busy = errno == EWOULDBLOCK;
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor twice and drop the lock early.
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return m_fd >= 0; }
    bool busy() const { return m_busy; }

private:
    int m_fd = -1;
    bool m_busy = false;
};

// One install as the journal records it: the folders it creates, in order,
// and each file with whether an old one stood in its place.
struct Journal {
    // Parents come before their children; rollBack walks the list backwards to remove the children
    // first.
    std::vector<std::string> folders;
    struct File {
        std::string relative;
        bool hadOld = false;
    };
    // The position in this list is also the name of the file's rollback copy, so the order must
    // survive writing and reading.
    std::vector<File> files;

    // One record per line. Replacing "app" and adding "lib/x" in a new folder gives, after the
    // heading, "D lib", "F 1 app", "F 0 lib/x" and "end". Names are not escaped, so a line break
    // inside one would split its record.
    std::string text() const
    {
        std::string out = "kernova-update-journal 1\n";
        for (const std::string& d : folders)
            out += "D " + d + "\n";
        for (const File& f : files)
            out += std::string(f.hadOld ? "F 1 " : "F 0 ") + f.relative + "\n";
        out += "end\n";
        return out;
    }

    // Nothing unless the whole journal is there (it is written whole, then renamed).
    static std::optional<Journal> read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        if (!in || !std::getline(in, line) || line != "kernova-update-journal 1")
            return std::nullopt;
        Journal j;
        while (std::getline(in, line)) {
            if (line == "end")
                return j;
            // The prefix is cut off by length: "F 1 app" yields the name "app" from position 4 and
            // hadOld from the digit at position 2. An unknown record voids the whole journal
            // rather than being skipped.
            if (line.rfind("D ", 0) == 0)
                j.folders.push_back(line.substr(2));
            else if (line.rfind("F 0 ", 0) == 0 || line.rfind("F 1 ", 0) == 0)
                j.files.push_back({line.substr(4), line[2] == '1'});
            else
                return std::nullopt;
        }
        // The lines ran out before "end", so the journal is incomplete and nothing in it is used.
        return std::nullopt;
    }
};

// Old files are kept under their index, so "lib/x" as the third file is stored as "rollback/2" and
// no subfolders are needed there.
fs::path rollbackCopy(const WorkFolder& work, std::size_t index)
{
    return work.rollback / std::to_string(index);
}

// Puts the tree back as the journal found it: each old file renamed back over
// whatever stands in its place, each new file without an old one removed,
// then the folders the install made (when empty). Safe to run again after
// being cut short.
bool rollBack(const WorkFolder& work, const Journal& journal, const fs::path& target, std::string* error)
{
    bool ok = true;
    std::set<fs::path> touched;
    // The index drops from the last file to the first. A failure does not stop the loop, so as
    // much as possible is restored; error then holds the last failure.
    for (std::size_t i = journal.files.size(); i-- > 0;) {
        const Journal::File& f = journal.files[i];
        const fs::path installed = target / f.relative;
        touched.insert(installed.parent_path());
        if (f.hadOld) {
            const fs::path kept = rollbackCopy(work, i);
            // No kept copy means the old file was not yet set aside, or an earlier rollback
            // already put it back. In both cases the target is left alone.
            if (entryExists(kept) && ::rename(kept.c_str(), installed.c_str()) != 0) {
                ok = false;
                *error = "cannot put back " + installed.string() + ": " + std::strerror(errno);
            }
        } else if (!entryExists(work.staging / f.relative) && entryExists(installed)) {
            if (::unlink(installed.c_str()) != 0 && errno != ENOENT) {
                ok = false;
                *error = "cannot remove " + installed.string() + ": " + std::strerror(errno);
            }
        }
    }
    // Children go before parents. rmdir refuses a folder that is not empty, so one that has gained
    // other files stays, and the result is ignored.
    for (auto it = journal.folders.rbegin(); it != journal.folders.rend(); ++it)
        ::rmdir((target / *it).c_str());
    for (const fs::path& folder : touched)
        syncPath(folder, true);
    return ok;
}

// Removes the work folder; the commit mark or journal goes last, so a
// removal cut short is finished by the next recovery the same way.
bool removeWork(const WorkFolder& work)
{
    std::error_code ec;
    // The mark must outlive the journal here. If a finished install lost its mark first, the next
    // recovery would find the journal alone, see the staging folder gone and remove the newly
    // installed files.
    fs::remove_all(work.staging, ec);
    fs::remove_all(work.rollback, ec);
    ::unlink((work.journal.string() + ".new").c_str());
    ::unlink(work.journal.c_str());
    ::unlink(work.committed.c_str());
    ::unlink((work.committed.string() + ".new").c_str());
    fs::remove_all(work.root, ec);
    syncPath(work.root.parent_path(), true);
    return !entryExists(work.root);
}

// Folders of updaters before the work folder: staging and rollback folders
// left in the tree, which nothing else names.
void removeOlderWorkFolders(const fs::path& target)
{
    std::error_code ec;
    // The error_code forms do not throw: a target that cannot be read ends the loop, and a folder
    // that cannot be removed is passed over.
    for (auto it = fs::directory_iterator(target, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(".kernova-update-staging-", 0) == 0 || name.rfind(".kernova-update-rollback-", 0) == 0) {
            std::error_code removeError;
            fs::remove_all(it->path(), removeError);
        }
    }
}

// Reads four bytes, lowest first: 50 4B 03 04 gives 0x04034b50. Each goes through uint8_t because
// a signed char such as 0xFF would otherwise spread its sign over the higher bits. The caller must
// have checked that the bytes exist.
uint32_t le32(std::string_view b, std::size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16
         | uint32_t(uint8_t(b[at + 3])) << 24;
}

uint16_t le16(std::string_view b, std::size_t at)
{
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

uint64_t le64(std::string_view b, std::size_t at)
{
    return uint64_t(le32(b, at)) | uint64_t(le32(b, at + 4)) << 32;
}

// Compares length with the space left instead of adding it to at, since a sum of values from the
// archive could wrap. A range that runs past the end gives false.
bool nameHasNul(std::string_view bytes, uint64_t at, uint64_t length)
{
    return at <= bytes.size() && length <= bytes.size() - at
        && bytes.substr(std::size_t(at), std::size_t(length)).find('\0') != std::string_view::npos;
}

// The local header at `offset` names an entry with a NUL.
bool localNameHasNul(std::string_view bytes, uint64_t offset)
{
    if (offset > bytes.size() || bytes.size() - offset < 30 || le32(bytes, std::size_t(offset)) != 0x04034b50u)
        return false;
    // A local header has 30 fixed bytes, with the name length at offset 26, and the name follows
    // them directly.
    return nameHasNul(bytes, offset + 30, le16(bytes, std::size_t(offset + 26)));
}

}  // namespace

// Accepts a local file header, or the end record that opens an archive without entries.
// installPackage treats bytes that match neither as the program file itself.
bool looksLikeZip(std::string_view bytes)
{
    return bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K'
           && ((bytes[2] == 3 && bytes[3] == 4) || (bytes[2] == 5 && bytes[3] == 6));
}

// Needed because unpackPackage gets names from libarchive as C strings: "a", NUL, "b" would arrive
// as plain "a" and the checks would not see the rest. Names are stored both in local headers and
// in the central directory, and the two can differ, so both are searched.
bool zipHasNulInNames(std::string_view bytes)
{
    // The end record lies in the last 65,557 bytes (22 plus a comment).
    if (bytes.size() < 22)
        return false;
    const std::size_t lowest = bytes.size() > 65557 ? bytes.size() - 65557 : 0;
    std::size_t end = std::string_view::npos;
    // The scan starts at size minus 22, the last place a record fits, and moves down so that the
    // record nearest the end wins. For 100,000 bytes it covers offsets 99,978 down to 34,443.
    for (std::size_t at = bytes.size() - 22 + 1; at-- > lowest;)
        if (le32(bytes, at) == 0x06054b50u) {
            end = at;
            break;
        }
    // Every local header from the start, as a streaming reader meets them.
    for (uint64_t at = 0; at + 30 <= bytes.size() && le32(bytes, std::size_t(at)) == 0x04034b50u;) {
        if (localNameHasNul(bytes, at))
            return true;
        const uint64_t compressed = le32(bytes, std::size_t(at + 18));
        const uint16_t flags = le16(bytes, std::size_t(at + 6));
        if ((flags & 0x08) != 0 || compressed == 0xFFFFFFFFu)
            break;  // sizes follow the data: the central directory covers the rest
        // Steps over header, name, extra field and data: a 5-byte name, no extra field and 100
        // bytes of data put the next header 135 bytes on.
        at += 30 + uint64_t(le16(bytes, std::size_t(at + 26))) + le16(bytes, std::size_t(at + 28)) + compressed;
    }
    if (end == std::string_view::npos)
        return false;
    uint64_t count = le16(bytes, end + 10);
    uint64_t directory = le32(bytes, end + 16);
    // A ZIP64 end record, when the plain one points at it.
    if (end >= 20 && le32(bytes, end - 20) == 0x07064b50u) {
        // The ZIP64 locator takes the 20 bytes just before the end record and holds the position
        // of the larger record at its offset 8.
        const uint64_t at = le64(bytes, end - 20 + 8);
        if (at < bytes.size() && bytes.size() - at >= 56 && le32(bytes, std::size_t(at)) == 0x06064b50u) {
            count = le64(bytes, std::size_t(at + 32));
            directory = le64(bytes, std::size_t(at + 48));
        }
    }
    uint64_t at = directory;
    // Testing at against the size first keeps the subtraction from wrapping. Each round moves at
    // least 46 bytes, so a huge count cannot keep the loop running past the data.
    for (uint64_t i = 0; i < count && at < bytes.size() && bytes.size() - at >= 46; ++i) {
        if (le32(bytes, std::size_t(at)) != 0x02014b50u)
            break;
        const uint16_t nameLength = le16(bytes, std::size_t(at + 28));
        // Offset 42 holds the position of the entry's local header, which reaches headers the walk
        // from the start did not get to.
        if (nameHasNul(bytes, at + 46, nameLength) || localNameHasNul(bytes, le32(bytes, std::size_t(at + 42))))
            return true;
        at += 46 + uint64_t(nameLength) + le16(bytes, std::size_t(at + 30)) + le16(bytes, std::size_t(at + 32));
    }
    return false;
}

// Takes the entries in archive order, checks each name and type before touching the disk, then
// copies the data in blocks. Files and error must not be null. On false, files already staged
// remain on the disk, and installPackage removes them with the work folder.
bool unpackPackage(std::string_view bytes, const fs::path& staging, const UnpackLimits& limits,
                   std::vector<StagedFile>* files, std::string* error)
{
    std::unique_ptr<archive, ArchiveFree> a(archive_read_new());
    // ZIP is the one format enabled, so libarchive does not try others on these bytes.
    archive_read_support_format_zip(a.get());
    if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
        *error = "not a readable ZIP archive: " + archiveError(a.get());
        return false;
    }
    const auto started = std::chrono::steady_clock::now();
    std::set<std::string> seen;
    std::uint64_t total = 0;
    std::size_t entries = 0;
    archive_entry* entry = nullptr;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r != ARCHIVE_OK) {
            *error = "the archive is damaged: " + archiveError(a.get());
            return false;
        }
        // Folders count too. With a limit of 200, the 201st entry is refused.
        if (++entries > limits.maxEntries) {
            *error = "the archive holds more than " + std::to_string(limits.maxEntries) + " entries";
            return false;
        }
        const char* rawName = archive_entry_pathname(entry);
        const std::string raw = rawName ? rawName : "";
        // The raw name is judged before normalising, while its backslashes and empty parts are
        // still there. A missing name is judged as an empty one.
        if (const std::string why = unsafeEntryNameReason(raw); !why.empty()) {
            *error = "'" + raw + "': " + why;
            return false;
        }
        const std::string name = normalisedName(raw);
        // Reserving the prefix keeps an update from delivering entries such as those
        // removeOlderWorkFolders deletes at the next recovery.
        if (name.empty() || name.rfind(".kernova-update", 0) == 0) {
            *error = "'" + raw + "': reserved or empty name";
            return false;
        }
        // The journal keeps one name per line, so such a name could not be read back correctly.
        if (name.find_first_of("\n\r") != std::string::npos) {
            *error = "'" + raw + "': a line break in a name";
            return false;
        }
        const mode_t type = archive_entry_filetype(entry);
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) || (type != AE_IFREG && type != AE_IFDIR)) {
            *error = "'" + raw + "': only plain files and folders may be in an update";
            return false;
        }
        if (type == AE_IFDIR) {
            // makeParents skips the last part, so the added "/x" makes it create the folder
            // itself: "docs/x" creates "docs". A folder listed twice is no error.
            if (!makeParents(staging, name + "/x", nullptr)) {
                *error = "'" + raw + "': cannot create the folder";
                return false;
            }
            continue;
        }
        // The normalised name is compared, so "a/b" and "a//b" count as the same file.
        if (!seen.insert(name).second) {
            *error = "'" + raw + "': named twice";
            return false;
        }
        // An early refusal by the declared size. The size may be absent, so the loop below counts
        // the bytes that really come out.
        if (archive_entry_size_is_set(entry) && std::uint64_t(archive_entry_size(entry)) > limits.maxFileBytes) {
            *error = "'" + raw + "': larger than the limit for one file";
            return false;
        }
        if (!makeParents(staging, name, nullptr)) {
            *error = "'" + raw + "': cannot create its folder";
            return false;
        }
        // One execute bit for owner, group or others is enough; the other permission bits of the
        // archive are dropped.
        const bool executable = (archive_entry_perm(entry) & 0111) != 0;
        const fs::path out = staging / name;
        // The umask may clear bits from the mode given here, so fchmod sets it again once the data
        // is written.
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, executable ? 0755 : 0644);
        if (fd < 0) {
            *error = "'" + raw + "': cannot create the staged file: " + std::strerror(errno);
            return false;
        }
        std::uint64_t fileBytes = 0;
        bool ok = true;
        for (;;) {
            const la_ssize_t n = archive_read_data(a.get(), buffer.data(), buffer.size());
            if (n == 0)
                break;
            if (n < 0) {
                *error = "'" + raw + "': " + archiveError(a.get());
                ok = false;
                break;
            }
            fileBytes += std::uint64_t(n);
            total += std::uint64_t(n);
            // Tested before the block is written, so the staged data does not pass either limit.
            // The total runs on across files, which stops many small files from adding up.
            if (fileBytes > limits.maxFileBytes || total > limits.maxTotalBytes) {
                *error = "the archive expands past its size limit";
                ok = false;
                break;
            }
            if (std::chrono::steady_clock::now() - started > limits.deadline) {
                *error = "unpacking took too long";
                ok = false;
                break;
            }
            if (!writeAll(fd, buffer.data(), std::size_t(n))) {
                *error = "'" + raw + "': cannot write the staged file";
                ok = false;
                break;
            }
        }
        // A full disk or a file size limit may show only here.
        if (ok && (::fchmod(fd, executable ? 0755 : 0644) != 0 || ::fsync(fd) != 0)) {
            *error = "'" + raw + "': cannot write the staged file: " + std::strerror(errno);
            ok = false;
        }
        // close comes first in the condition so that it also runs after a failure, while ok keeps
        // the earlier error message from being replaced.
        if (::close(fd) != 0 && ok) {
            *error = "'" + raw + "': cannot write the staged file: " + std::strerror(errno);
            ok = false;
        }
        if (!ok)
            return false;
        files->push_back(StagedFile{name, executable});
    }
    // Reached by an archive that is empty or holds just folders.
    if (files->empty()) {
        *error = "the archive holds no files";
        return false;
    }
    return true;
}

// Decides by what the work folder contains: a commit mark means finished, a complete journal means
// roll back, neither means the tree had not been touched. Message may be null.
Recovery recoverInterruptedInstall(const fs::path& target, std::string* message)
{
    std::string ignored;
    std::string& said = message ? *message : ignored;
    removeOlderWorkFolders(target);
    const WorkFolder work(target);
    struct stat st{};
    if (::lstat(work.root.c_str(), &st) != 0)
        return Recovery::Nothing;
    if (!S_ISDIR(st.st_mode)) {
        // Not ours: the name is reserved, and nothing is read through it.
        ::unlink(work.root.c_str());
        said = "removed a stray " + work.root.string();
        return Recovery::Cleared;
    }
    const FolderLock lock(work.root);
    if (!lock.held()) {
        said = lock.busy() ? "an update is being installed in " + target.string()
                           : "cannot open " + work.root.string() + ": " + std::strerror(errno);
        return lock.busy() ? Recovery::Busy : Recovery::Failed;
    }
    Recovery done = Recovery::Cleared;
    // Tested before the journal, because a committed install still has both until the cleanup, and
    // following the journal would undo it.
    if (entryExists(work.committed)) {
        done = Recovery::Finished;
        said = "the interrupted update was already in place; its leftovers were removed";
    } else if (const auto journal = Journal::read(work.journal)) {
        std::string error;
        if (!rollBack(work, *journal, target, &error)) {
            said = "the interrupted update could not be rolled back: " + error;
            // Returns without removeWork, so the journal and the old files stay for another
            // attempt.
            return Recovery::Failed;
        }
        done = Recovery::RolledBack;
        said = "the interrupted update was rolled back; the previous version is in place";
    } else {
        said = "an update interrupted while being unpacked was removed; nothing had changed";
    }
    if (!removeWork(work)) {
        said += "; " + work.root.string() + " could not be removed";
        return Recovery::Failed;
    }
    return done;
}

// Returns true once the commit mark is written, and otherwise reports through error. BeforeStep,
// if given, is called with each file's index before that file is moved; returning false ends the
// install and starts the rollback.
bool installPackage(std::string_view bytes, const fs::path& target, const std::string& relaunchName,
                    const UnpackLimits& limits, std::string* error, const std::function<bool(std::size_t)>& beforeStep)
{
    std::string recovered;
    // Must come first: the mkdir below fails on an existing work folder, and one left behind may
    // hold the only copies of the old files.
    const Recovery before = recoverInterruptedInstall(target, &recovered);
    if (before == Recovery::Busy || before == Recovery::Failed) {
        *error = recovered;
        return false;
    }
    const WorkFolder work(target);
    if (::mkdir(work.root.c_str(), 0700) != 0 || ::mkdir(work.staging.c_str(), 0700) != 0
        || ::mkdir(work.rollback.c_str(), 0700) != 0) {
        *error = "cannot create " + work.root.string() + ": " + std::strerror(errno);
        removeWork(work);
        return false;
    }
    const FolderLock lock(work.root);
    // Just deletes the work folder, so it is fit for steps 1 and 2, where the target's own files
    // are still untouched. After the journal is written, failures set ok to false and go through
    // rollBack.
    const auto fail = [&](const std::string& why) {
        *error = why;
        removeWork(work);
        return false;
    };
    if (!lock.held())
        return fail("cannot lock " + work.root.string() + ": " + std::strerror(errno));

    // 1. Stage every new file and sync it.
    std::vector<StagedFile> files;
    if (looksLikeZip(bytes)) {
        if (zipHasNulInNames(bytes))
            return fail("an entry name holds a NUL byte");
        if (!unpackPackage(bytes, work.staging, limits, &files, error))
            return fail(*error);
    } else {
        const fs::path out = work.staging / relaunchName;
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0755);
        bool ok = fd >= 0 && writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
        if (fd >= 0)
            ok = ::close(fd) == 0 && ok;
        if (!ok)
            return fail(std::string("cannot stage the new program file: ") + std::strerror(errno));
        files.push_back(StagedFile{relaunchName, true});
    }
    // Syncing a file does not store its name, so the folders are synced as well. For "a/b/c" this
    // adds "a/b" and "a" to the staging folder itself.
    std::set<fs::path> stagedFolders{work.staging};
    for (const StagedFile& f : files)
        for (fs::path p = (work.staging / f.relative).parent_path(); p != work.staging; p = p.parent_path())
            stagedFolders.insert(p);
    for (const fs::path& folder : stagedFolders)
        if (!syncPath(folder, true))
            return fail("cannot sync " + folder.string() + ": " + std::strerror(errno));

    // 2. Plan against the tree as it is, and write the journal.
    Journal journal;
    std::set<std::string> plannedFolders;
    for (const StagedFile& f : files) {
        const fs::path rel(f.relative);
        fs::path dir;
        for (auto it = rel.begin(); std::next(it) != rel.end(); ++it) {
            dir /= *it;
            struct stat st{};
            if (::lstat((target / dir).c_str(), &st) == 0) {
                if (!S_ISDIR(st.st_mode))
                    return fail("a file stands where the update puts a folder: " + (target / dir).string());
            } else if (plannedFolders.insert(dir.string()).second) {
                journal.folders.push_back(dir.string());
            }
        }
        struct stat st{};
        // lstat makes a symbolic link count as an old entry, so the link is set aside and
        // restored, not the file it points to.
        const bool hadOld = ::lstat((target / rel).c_str(), &st) == 0;
        if (hadOld && S_ISDIR(st.st_mode))
            return fail("a folder stands where the update puts a file: " + (target / rel).string());
        journal.files.push_back({f.relative, hadOld});
    }
    // Has to be on the disk before the first change to the tree, or an interruption could not be
    // undone.
    if (!writeSmallFile(work.journal, journal.text()))
        return fail("cannot write the install journal: " + std::string(std::strerror(errno)));

    // 3. Move the old files aside and the new ones in.
    std::set<fs::path> changedFolders{target};
    bool ok = true;
    for (const std::string& d : journal.folders) {
        // A folder that has appeared since the planning is accepted.
        if (::mkdir((target / d).c_str(), 0755) != 0 && errno != EEXIST) {
            *error = "cannot create " + (target / d).string() + ": " + std::strerror(errno);
            ok = false;
            break;
        }
        // A new folder is an entry in its parent, so the parent is what needs syncing.
        changedFolders.insert((target / d).parent_path());
    }
    for (std::size_t i = 0; i < files.size() && ok; ++i) {
        const StagedFile& f = files[i];
        const fs::path from = work.staging / f.relative;
        const fs::path to = target / f.relative;
        if (beforeStep && !beforeStep(i)) {
            *error = "cannot prepare " + to.string();
            ok = false;
            break;
        }
        // Two renames per file: the old one out, the new one in. Between them the target has no
        // file of that name, and rollBack covers this gap by finding the kept copy. The work
        // folder lies inside the target because rename cannot cross filesystems.
        if (journal.files[i].hadOld && ::rename(to.c_str(), rollbackCopy(work, i).c_str()) != 0) {
            *error = "cannot set aside " + to.string() + ": " + std::strerror(errno);
            ok = false;
            break;
        }
        if (::rename(from.c_str(), to.c_str()) != 0) {
            *error = "cannot put " + to.string() + " in place: " + std::strerror(errno);
            ok = false;
            break;
        }
        changedFolders.insert(to.parent_path());
    }
    // The moves must reach the disk before the commit mark does; otherwise a power cut could leave
    // a mark on a tree that is only partly updated.
    for (const fs::path& folder : changedFolders)
        if (ok && !syncPath(folder, true)) {
            *error = "cannot sync " + folder.string() + ": " + std::strerror(errno);
            ok = false;
        }
    syncPath(work.rollback, true);

    // 4. Commit, or put the old tree back.
    if (ok && !writeSmallFile(work.committed, "committed\n")) {
        *error = std::string("cannot write the commit mark: ") + std::strerror(errno);
        ok = false;
    }
    // Reached by failures from step 3 on. The original error stays in front, and a rollback
    // failure is added to it.
    if (!ok) {
        std::string rollbackError;
        if (!rollBack(work, journal, target, &rollbackError)) {
            // The journal stays: the next run or the program's start tries again.
            *error += "; rolling back failed: " + rollbackError;
            return false;
        }
    }
    // The result is ignored because the outcome is already settled; leftovers are cleared by the
    // next recovery.
    removeWork(work);
    return ok;
}

}  // namespace Kernova::Updater
