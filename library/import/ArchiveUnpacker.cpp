/*
 * Unpacks font packages with libarchive, from a file or from memory, within limits on entries,
 * bytes and time. Each public unpacking call first searches a ZIP archive's raw records for names
 * holding a NUL, then passes a new reader and the result of opening it to one of two loops. The
 * first stages wanted fonts flat under numbered names and skips unsuitable entries with a reason.
 * The second rebuilds the folder tree and refuses the whole archive at the first unsuitable entry,
 * emptying the destination. Both write through StagedFile, which deletes its file unless told to
 * keep it, so early returns need no cleanup of the entry in progress.
 */
#include "library/import/ArchiveUnpacker.h"

#include "platform/AsciiText.h"
#include "platform/DescriptorWrites.h"

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

namespace Kernova {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Used both for the reader's input from a file and for the buffer that receives unpacked data, so
// time and size limits are checked at least once per 64 KiB unpacked.
constexpr std::size_t kBlockBytes = 64 * 1024;

using Kernova::Text::lowerAscii;

// The shift divides by 1,048,576 and rounds down: 209,715,200 bytes give "200 MiB", and anything
// below one mebibyte gives "0 MiB".
std::string mebibytes(std::uint64_t bytes)
{
    return std::to_string(bytes >> 20) + " MiB";
}

// Only the archive formats a font package comes in, and only the
// decompressors built into the library: "program" filters would start
// external processes.
archive* newReader()
{
    // The caller owns the result and puts it into a Reader at once. An archive in a format or
    // compression not enabled here fails at opening or at the first header.
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    archive_read_support_format_tar(a);
    archive_read_support_filter_none(a);
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_xz(a);
    return a;
}

struct ReaderDeleter {
    // archive_read_free also closes the archive, so no separate close is needed on any path.
    void operator()(archive* a) const { archive_read_free(a); }
};
using Reader = std::unique_ptr<archive, ReaderDeleter>;

std::string archiveError(archive* a)
{
    // libarchive gives null when it has recorded no error text. The text belongs to the reader, so
    // it is copied before the reader goes.
    const char* text = archive_error_string(a);
    return text ? text : "unknown error";
}

// The sfnt, CFF-flavoured OpenType and WOFF signatures.
bool hasFontSignature(const std::array<unsigned char, 4>& head, std::size_t length)
{
    // The array is filled with zeros beforehand, so a three-byte file 00 01 00 would otherwise
    // match the first signature through its padding.
    if (length < 4)
        return false;
    static constexpr std::array<std::array<unsigned char, 4>, 5> kSignatures = {{
        {0x00, 0x01, 0x00, 0x00},
        {'O', 'T', 'T', 'O'},
        {'t', 'r', 'u', 'e'},
        {'w', 'O', 'F', 'F'},
        {'w', 'O', 'F', '2'},
    }};
    for (const auto& s : kSignatures)
        if (s == head)
            return true;
    return false;
}

// Owns one output file while it is being written. An open descriptor means data may be written; a
// remembered path means the file is deleted on destruction. Only keep() ends that without
// deleting.
class StagedFile {
public:
    StagedFile() = default;
    ~StagedFile() { discard(); }
    // A copy would close the same descriptor twice and delete the file under the other owner.
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    bool create(const fs::path& path)
    {
        m_path = path;
        // O_EXCL makes an existing name fail with EEXIST, even when it is a dangling link, so
        // nothing is overwritten or written through a link. The tree loop relies on that error to
        // detect an entry named twice.
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        return m_fd >= 0;
    }
    bool isOpen() const { return m_fd >= 0; }
    bool write(const char* data, std::size_t size) { return Kernova::Platform::writeAll(m_fd, data, size); }
    // Closes the file and keeps it.
    bool keep()
    {
        // The result of close matters, since some file systems report a failed write only then.
        // Clearing the path is what stops the destructor from deleting the file.
        const bool ok = ::close(m_fd) == 0;
        m_fd = -1;
        m_path.clear();
        return ok;
    }
    // May be called repeatedly: after the first call, or after keep(), there is neither a
    // descriptor nor a path left to act on. A failed removal is ignored, because the destructor
    // has no one to tell.
    void discard()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        if (!m_path.empty()) {
            std::error_code ec;
            fs::remove(m_path, ec);
            m_path.clear();
        }
    }

private:
    int m_fd = -1;
    fs::path m_path;
};

// Keeps the list of skipped entries but clears the fonts, so a failed report offers no partial
// result. Files staged by earlier entries stay in the staging folder.
UnpackReport fail(UnpackReport report, std::string error)
{
    report.ok = false;
    report.fonts.clear();
    report.error = std::move(error);
    return report;
}

// Reads `length` bytes at `offset` of the archive; false when they are not
// all there.
using ByteSource = std::function<bool(std::uint64_t offset, std::size_t length, unsigned char* out)>;

// ZIP stores numbers with the low byte first: 34 12 reads as 0x1234. Building them byte by byte
// works at any alignment and byte order, and widening before the shift keeps the high bytes.
std::uint32_t le16(const unsigned char* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }
std::uint32_t le32(const unsigned char* p) { return le16(p) | le16(p + 2) << 16; }
std::uint64_t le64(const unsigned char* p) { return std::uint64_t(le32(p)) | std::uint64_t(le32(p + 4)) << 32; }

// True when a ZIP archive names an entry with a NUL byte in it, in its
// central directory or in the entry's own header. The archive reader cuts
// such a name at the NUL ("evil.ttf\0.txt" would read as "evil.ttf"), so the
// raw records are looked at here first. False for anything that is not a
// ZIP archive (or whose directory cannot be found: the reader refuses it).
bool zipNamesHoldANul(const ByteSource& read, std::uint64_t size)
{
    // A ZIP archive ends in a record of 22 fixed bytes followed by a comment whose length is a
    // 16-bit number, so the record can start at most 65,557 bytes before the end.
    constexpr std::size_t kEndRecord = 22;
    constexpr std::size_t kMaxComment = 0xFFFF;
    if (size < kEndRecord)
        return false;
    // The further 20 bytes make room for the ZIP64 locator in front of the record: 65,577 bytes at
    // most, or the whole archive when it is smaller.
    const std::size_t tail = std::size_t(std::min<std::uint64_t>(size, kEndRecord + kMaxComment + 20));
    std::vector<unsigned char> end(tail);
    if (!read(size - tail, tail, end.data()))
        return false;
    // Starts one past the last possible place, because the loop steps back before it looks. With
    // 100 bytes in the buffer it begins at 79 and looks at 78 first, where 22 bytes still fit.
    // Searching backwards finds the record nearest the end.
    std::size_t at = tail - kEndRecord + 1;
    do {
        --at;
    } while (at > 0 && !(end[at] == 'P' && end[at + 1] == 'K' && end[at + 2] == 5 && end[at + 3] == 6));
    // The loop also stops at position 0 without a match, so the signature is tested once more.
    if (!(end[at] == 'P' && end[at + 1] == 'K' && end[at + 2] == 5 && end[at + 3] == 6))
        return false;
    // Offset 10 holds the number of entries and offset 16 the position of the central directory.
    // Both lie within the buffer, since at least 22 bytes follow the position found.
    std::uint64_t entries = le16(&end[at + 10]);
    std::uint64_t directory = le32(&end[at + 16]);
    // ZIP64: the locator just before the end record points at the larger one.
    if ((entries == 0xFFFF || directory == 0xFFFFFFFF) && at >= 20 && end[at - 20] == 'P' && end[at - 19] == 'K'
        && end[at - 18] == 6 && end[at - 17] == 7) {
        // The locator begins 20 bytes before the end record and holds the position of the ZIP64
        // record at its offset 8, hence at - 12. That record carries the entry count and directory
        // position as 64-bit numbers, replacing the all-ones markers of the short form.
        unsigned char record[56];
        if (!read(le64(&end[at - 12]), sizeof record, record) || le32(record) != 0x06064b50)
            return false;
        entries = le64(record + 32);
        directory = le64(record + 48);
    }
    unsigned char header[46];
    std::vector<unsigned char> name;
    // The count comes from the archive and may be far too high. Each round must read a header with
    // the right signature further on, so the loop ends with the data at the latest.
    for (std::uint64_t i = 0; i < entries; ++i) {
        if (!read(directory, sizeof header, header) || le32(header) != 0x02014b50)
            return false;
        // The name's length is at offset 28 of the directory header and the name follows the 46
        // fixed bytes. An empty name is read as zero bytes and simply holds no NUL.
        const std::size_t nameLength = le16(header + 28);
        name.resize(nameLength);
        if (!read(directory + sizeof header, nameLength, name.data()))
            return false;
        if (std::find(name.begin(), name.end(), 0) != name.end())
            return true;
        // The entry's own header, which a streaming read goes by.
        unsigned char local[30];
        const std::uint64_t localAt = le32(header + 42);
        if (read(localAt, sizeof local, local) && le32(local) == 0x04034b50) {
            // The entry's own header has 30 fixed bytes, with the length of its name at offset 26.
            // That name is stored separately from the one in the directory and can differ, so it
            // gets its own search.
            name.resize(le16(local + 26));
            if (read(localAt + sizeof local, name.size(), name.data())
                && std::find(name.begin(), name.end(), 0) != name.end())
                return true;
        }
        // The next header follows the name, the extra field and the comment, whose lengths are at
        // offsets 30 and 32. An 8-byte name with neither of the others moves the position on by
        // 54.
        directory += sizeof header + nameLength + le16(header + 30) + le16(header + 32);
    }
    return false;
}

const char* const kNulNameError = "An entry name of the archive holds a NUL character; nothing was extracted.";

// Takes the result of opening so that file and memory callers share one error path. A problem with
// a single entry only adds to the skipped list; a broken archive, an exceeded limit or a failed
// write ends the whole run through fail().
UnpackReport unpack(archive* a, int openResult, const fs::path& stagingDir,
                    const std::unordered_set<std::string>& wanted, const UnpackLimits& limits)
{
    UnpackReport report;
    if (openResult != ARCHIVE_OK)
        return fail(std::move(report), "The file cannot be read as an archive: " + archiveError(a));

    const auto start = Clock::now();
    // The steady clock is unaffected by changes to the system time. The limit is tested between
    // calls to the reader, so a call already running is not interrupted.
    auto timedOut = [&] { return Clock::now() - start > limits.deadline; };
    const std::string timeoutText = "Packaging operation timed out.";
    std::vector<char> block(kBlockBytes);
    std::size_t entries = 0;
    std::uint64_t totalBytes = 0;

    for (;;) {
        archive_entry* entry = nullptr;
        const int rc = archive_read_next_header(a, &entry);
        if (rc == ARCHIVE_EOF)
            break;
        // libarchive's codes grow more negative with severity, and a mere warning still delivers a
        // usable entry. Formats are often recognized only at the first header, so a failure before
        // any entry is reported as not being an archive, and a later one as damage.
        if (rc < ARCHIVE_WARN)
            return fail(std::move(report), (entries == 0 ? "The file cannot be read as an archive: "
                                                         : "The archive is damaged: ") +
                                               archiveError(a));
        // Counted before the test, so exactly maxEntries entries pass. Skipped entries and folders
        // count too, and the same number names the staged file below.
        if (++entries > limits.maxEntries)
            return fail(std::move(report), "The archive holds more than " + std::to_string(limits.maxEntries) +
                                               " entries; nothing was extracted.");
        if (timedOut())
            return fail(std::move(report), timeoutText);

        // The reader may give no name at all. An empty string stands in for it and is turned down
        // by the name check.
        const char* rawName = archive_entry_pathname(entry);
        const std::string name = rawName ? rawName : "";
        const auto type = archive_entry_filetype(entry);
        if (type == AE_IFDIR && unsafeEntryNameReason(name).empty())
            continue;  // folders are never made; files are staged flat

        // A folder reaches this point only when its name was found unsuitable, and is then
        // reported like any other entry.
        std::string reason = unsafeEntryNameReason(name);
        if (reason.empty()) {
            // Tested before the type, because a hard link can carry the type of a regular file.
            if (archive_entry_hardlink(entry))
                reason = "a hard link";
            else if (type == AE_IFLNK || archive_entry_symlink(entry))
                reason = "a symbolic link";
            else if (type != AE_IFREG)
                reason = "not a regular file";
        }
        if (!reason.empty()) {
            report.skipped.push_back("'" + name + "': " + reason);
            continue;  // its data, if any, is passed over by the next header read
        }
        // Refuses early on the size the entry declares. That size may be absent or wrong, so the
        // bytes actually unpacked are counted again below.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0 &&
            static_cast<std::uint64_t>(archive_entry_size(entry)) > limits.maxFileBytes)
            return fail(std::move(report), "An entry of the archive expands past the size limit (" +
                                               mebibytes(limits.maxFileBytes) + " per file); nothing was extracted.");

        // The caller's set is compared with the lowered file name, without its folders, so it must
        // hold lower-case names. An empty set takes every font in the package.
        const std::string fileName = entryFileName(name);
        const bool keep =
            isPackagedFontName(fileName) && (wanted.empty() || wanted.count(lowerAscii(fileName)) != 0);
        StagedFile staged;
        // The name comes from the entry counter, not from the archive, so "a/x.ttf" and "b/x.ttf"
        // do not collide. Skipped entries leave gaps in the numbering.
        const fs::path stagedPath = stagingDir / ("entry-" + std::to_string(entries));
        if (keep && !staged.create(stagedPath))
            return fail(std::move(report),
                        "Cannot write into the temporary folder: " + std::string(std::strerror(errno)));

        // Every entry's bytes count against the caps, kept or not, so a bomb
        // hidden in a text file is refused as well.
        std::uint64_t fileBytes = 0;
        // Gathered across reads, since the first block may hold fewer than four bytes.
        std::array<unsigned char, 4> head{};
        std::size_t headLength = 0;
        std::string readError;
        for (;;) {
            const la_ssize_t n = archive_read_data(a, block.data(), block.size());
            if (n == 0)
                break;
            // A fatal error makes the rest of the archive unreadable. Any other costs only this
            // entry: the reader can go on to the next header.
            if (n < 0) {
                if (n == ARCHIVE_FATAL)
                    return fail(std::move(report), "The archive is damaged: " + archiveError(a));
                readError = archiveError(a);
                break;
            }
            fileBytes += static_cast<std::uint64_t>(n);
            totalBytes += static_cast<std::uint64_t>(n);
            // Tested after adding the block, so an entry of exactly the limit passes and the first
            // byte beyond it fails. The block that crosses the line is never written.
            if (fileBytes > limits.maxFileBytes)
                return fail(std::move(report), "An entry of the archive expands past the size limit (" +
                                                   mebibytes(limits.maxFileBytes) +
                                                   " per file); nothing was extracted.");
            if (totalBytes > limits.maxTotalBytes)
                return fail(std::move(report), "The archive expands past the size limit (" +
                                                   mebibytes(limits.maxTotalBytes) +
                                                   " in all); nothing was extracted.");
            if (timedOut())
                return fail(std::move(report), timeoutText);
            // Entries that are not kept have no open file. They are still read to the end, for the
            // counts above.
            if (!staged.isOpen())
                continue;
            for (la_ssize_t i = 0; i < n && headLength < head.size(); ++i)
                head[headLength++] = static_cast<unsigned char>(block[static_cast<std::size_t>(i)]);
            if (!staged.write(block.data(), static_cast<std::size_t>(n)))
                return fail(std::move(report),
                            "Cannot write into the temporary folder: " + std::string(std::strerror(errno)));
        }
        if (!keep)
            continue;
        // Leaving the round here destroys the staged file and so deletes the part already written.
        if (!readError.empty()) {
            report.skipped.push_back("'" + name + "': cannot be read (" + readError + ")");
            continue;
        }
        // The extension alone does not make a font: a text file renamed to "x.ttf" is dropped here
        // and its staged copy deleted.
        if (!hasFontSignature(head, headLength)) {
            report.skipped.push_back("'" + name + "': not a font file");
            continue;
        }
        if (!staged.keep())
            return fail(std::move(report),
                        "Cannot write into the temporary folder: " + std::string(std::strerror(errno)));
        // Listed only after the file has been closed without error, so each path in the report
        // names a completely written file.
        report.fonts.push_back({fileName, name, stagedPath});
    }
    // Success does not mean that fonts were found; an archive without any gives an empty list,
    // with the skipped entries to explain it where they were noted.
    report.ok = true;
    return report;
}

// The checked parts of an entry name, "." and empty parts dropped and either
// separator counting; empty when nothing is left.
std::vector<std::string> nameParts(std::string_view name)
{
    // "a//./b\c.ttf" gives "a", "b" and "c.ttf", and "fonts/" gives just "fonts". A ".." is kept
    // as a part, so callers must have run unsafeEntryNameReason before they build a path from the
    // result.
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (from <= name.size()) {
        std::size_t end = name.find_first_of("/\\", from);
        if (end == std::string_view::npos)
            end = name.size();
        const std::string_view part = name.substr(from, end - from);
        if (!part.empty() && part != ".")
            parts.emplace_back(part);
        from = end + 1;
    }
    return parts;
}

// Makes the folders of `parts` (all of them, or all but the last) under
// `root`; a part that exists must be a real folder, never a link.
bool makeFolders(const fs::path& root, const std::vector<std::string>& parts, std::size_t count)
{
    // Goes down one level at a time so that each existing part can be checked. Folders made before
    // a failure are left for the caller to remove.
    fs::path at = root;
    for (std::size_t i = 0; i < count; ++i) {
        at /= parts[i];
        if (::mkdir(at.c_str(), 0700) == 0)
            continue;
        struct stat st {};
        // errno is read first, before lstat can change it. lstat does not follow links, so a link
        // to a folder is refused as well.
        if (errno != EEXIST || ::lstat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
    }
    return true;
}

// Empties the destination but leaves the folder itself. Everything in it goes, not only what was
// unpacked, so callers must pass a folder that holds nothing else of value. The returned tree is
// new, with ok unset and no files listed.
UnpackedTree refuseTree(const fs::path& destination, std::string error)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(destination, ec))
        fs::remove_all(entry.path(), ec);
    UnpackedTree tree;
    tree.error = std::move(error);
    return tree;
}

// Either the whole tree is unpacked or nothing remains: every failure leaves through refuseTree.
// The order of tests follows the flat loop above, but an entry that loop would skip ends the run
// here.
UnpackedTree unpackTree(archive* a, int openResult, const fs::path& destination, const UnpackLimits& limits)
{
    if (openResult != ARCHIVE_OK)
        return refuseTree(destination, "The file cannot be read as an archive: " + archiveError(a));
    const auto start = Clock::now();
    std::vector<char> block(kBlockBytes);
    std::size_t entries = 0;
    std::uint64_t totalBytes = 0;
    UnpackedTree tree;
    for (;;) {
        archive_entry* entry = nullptr;
        const int rc = archive_read_next_header(a, &entry);
        if (rc == ARCHIVE_EOF)
            break;
        if (rc < ARCHIVE_WARN)
            return refuseTree(destination, (entries == 0 ? "The file cannot be read as an archive: "
                                                         : "The archive is damaged: ") +
                                               archiveError(a));
        if (++entries > limits.maxEntries)
            return refuseTree(destination, "The archive holds more than " + std::to_string(limits.maxEntries) +
                                               " entries; nothing was extracted.");
        if (Clock::now() - start > limits.deadline)
            return refuseTree(destination, "Packaging operation timed out.");

        const char* rawName = archive_entry_pathname(entry);
        const std::string name = rawName ? rawName : "";
        const auto type = archive_entry_filetype(entry);
        std::string reason = unsafeEntryNameReason(name);
        const std::vector<std::string> parts = nameParts(name);
        // A name such as "./" passes the name check yet leaves no part. Refusing it here also
        // keeps parts.size() - 1 below from wrapping around.
        if (reason.empty() && parts.empty())
            reason = "an entry without a name";
        if (reason.empty()) {
            if (archive_entry_hardlink(entry))
                reason = "a hard link";
            else if (type == AE_IFLNK || archive_entry_symlink(entry))
                reason = "a symbolic link";
            else if (type != AE_IFREG && type != AE_IFDIR)
                reason = "not a regular file";
        }
        if (!reason.empty())
            return refuseTree(destination, "'" + name + "': " + reason + "; nothing was extracted.");
        if (type == AE_IFDIR) {
            // A folder named twice, or already made for one of its files, is accepted because it
            // exists as a real folder.
            if (!makeFolders(destination, parts, parts.size()))
                return refuseTree(destination, "'" + name + "': cannot create the folder; nothing was extracted.");
            continue;
        }
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0 &&
            static_cast<std::uint64_t>(archive_entry_size(entry)) > limits.maxFileBytes)
            return refuseTree(destination, "An entry of the archive expands past the size limit (" +
                                               mebibytes(limits.maxFileBytes) + " per file); nothing was extracted.");
        // Archives need not list folders before their files, or at all, so the parents are made
        // from the file's own name.
        if (!makeFolders(destination, parts, parts.size() - 1))
            return refuseTree(destination, "'" + name + "': cannot create its folder; nothing was extracted.");
        // Both paths are joined from the same parts: the entry ".\a\b.ttf" is written as a/b.ttf
        // beneath the destination and reported as "a/b.ttf".
        fs::path target = destination;
        std::string relative;
        for (const std::string& part : parts) {
            target /= part;
            relative += (relative.empty() ? "" : "/") + part;
        }
        StagedFile out;
        // Different spellings can lead to one target, such as "a/b.ttf" and "a/./b.ttf". The
        // second is refused instead of replacing the first.
        if (!out.create(target))
            return refuseTree(destination, "'" + name + "': " +
                                               (errno == EEXIST ? std::string("named twice")
                                                                : "cannot be written: " + std::string(std::strerror(errno))) +
                                               "; nothing was extracted.");
        std::uint64_t fileBytes = 0;
        for (;;) {
            const la_ssize_t n = archive_read_data(a, block.data(), block.size());
            if (n == 0)
                break;
            // Any read error ends the run, even one the flat loop would put down to a single
            // entry, because a tree with a file missing is no valid result.
            if (n < 0)
                return refuseTree(destination, "The archive is damaged: " + archiveError(a));
            fileBytes += static_cast<std::uint64_t>(n);
            totalBytes += static_cast<std::uint64_t>(n);
            if (fileBytes > limits.maxFileBytes)
                return refuseTree(destination, "An entry of the archive expands past the size limit (" +
                                                   mebibytes(limits.maxFileBytes) +
                                                   " per file); nothing was extracted.");
            if (totalBytes > limits.maxTotalBytes)
                return refuseTree(destination, "The archive expands past the size limit (" +
                                                   mebibytes(limits.maxTotalBytes) +
                                                   " in all); nothing was extracted.");
            if (Clock::now() - start > limits.deadline)
                return refuseTree(destination, "Packaging operation timed out.");
            if (!out.write(block.data(), static_cast<std::size_t>(n)))
                return refuseTree(destination, "Cannot write the extracted file: " + std::string(std::strerror(errno)));
        }
        if (!out.keep())
            return refuseTree(destination, "Cannot write the extracted file: " + std::string(std::strerror(errno)));
        ::chmod(target.c_str(), 0644);
        // Reached once the file is closed and its mode widened from the 0600 it was created with.
        // Folders do not appear in this list.
        tree.files.push_back(relative);
    }
    tree.ok = true;
    return tree;
}

}  // namespace

bool isPackagedFontName(std::string_view fileName)
{
    // The last dot decides, so "Name.ttf.disabled" is no match. A name that is nothing but an
    // extension, such as ".ttf", is turned down too, and so are collections (.ttc), in line with
    // the signatures accepted above.
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return false;
    const std::string ext = lowerAscii(fileName.substr(dot));
    return ext == ".ttf" || ext == ".otf" || ext == ".woff" || ext == ".woff2";
}

// Works on the text alone and never touches the disk, and takes both separators on every platform.
// An empty result means the name may be used beneath a folder; the text is otherwise ready to show
// after the entry's name.
std::string unsafeEntryNameReason(std::string_view name)
{
    if (name.empty())
        return "an entry without a name";
    if (name.front() == '/' || name.front() == '\\')
        return "an absolute path";
    // Catches a drive letter with or without a separator after it, so "C:x.ttf" is refused as well
    // as "C:\x.ttf".
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return "an absolute path";
    std::size_t from = 0;
    while (from <= name.size()) {
        std::size_t end = name.find_first_of("/\\", from);
        if (end == std::string_view::npos)
            end = name.size();
        // Compares whole parts: "a/../b.ttf" is refused even though it would stay inside, while
        // "a..b.ttf" passes.
        if (name.substr(from, end - from) == "..")
            return "a path that leaves the archive's folder";
        from = end + 1;
    }
    return {};
}

std::string entryFileName(std::string_view name)
{
    // A name ending in a separator gives an empty result, which isPackagedFontName then turns
    // down.
    const auto slash = name.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

UnpackReport unpackFontsFromFile(const fs::path& archivePath, const fs::path& stagingDir,
                                 const std::unordered_set<std::string>& wanted, const UnpackLimits& limits)
{
    // O_NONBLOCK keeps the open from hanging on a pipe that has no writer. A failed open is not
    // reported here; the reader meets the same path below and supplies the error.
    const int fd = ::open(archivePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        struct stat st {};
        const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        const ByteSource read = [fd](std::uint64_t offset, std::size_t length, unsigned char* out) {
            std::size_t done = 0;
            while (done < length) {
                // pread may return fewer bytes than asked for, so it is repeated until all have
                // arrived. Zero means the end of the file and counts as failure, like an error.
                const ssize_t n = ::pread(fd, out + done, length - done, off_t(offset + done));
                if (n <= 0)
                    return false;
                done += std::size_t(n);
            }
            return true;
        };
        const bool refused = regular && zipNamesHoldANul(read, std::uint64_t(st.st_size));
        ::close(fd);
        if (refused)
            return fail(UnpackReport{}, kNulNameError);
    }
    // Opens the file afresh under its path, independent of the descriptor used for the search.
    Reader reader(newReader());
    const int rc = archive_read_open_filename(reader.get(), archivePath.c_str(), kBlockBytes);
    return unpack(reader.get(), rc, stagingDir, wanted, limits);
}

UnpackReport unpackFontsFromMemory(const void* data, std::size_t size, const fs::path& stagingDir,
                                   const std::unordered_set<std::string>& wanted, const UnpackLimits& limits)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    const ByteSource read = [bytes, size](std::uint64_t offset, std::size_t length, unsigned char* out) {
        // Comparing with what is left avoids a sum that could overflow. With size 100 and offset
        // 90, a length of 20 exceeds the remaining 10 and fails.
        if (offset > size || length > size - offset)
            return false;
        // An empty name may come with a null output pointer, which memcpy must not be given even
        // for zero bytes.
        if (length > 0)
            std::memcpy(out, bytes + offset, length);
        return true;
    };
    if (bytes && zipNamesHoldANul(read, size))
        return fail(UnpackReport{}, kNulNameError);
    Reader reader(newReader());
    // The reader works on the caller's buffer directly, so it must stay valid and unchanged until
    // this function returns.
    const int rc = archive_read_open_memory(reader.get(), data, size);
    return unpack(reader.get(), rc, stagingDir, wanted, limits);
}

}  // namespace Kernova

namespace Kernova {

// The destination must already exist, since only folders beneath it are created. Any refusal
// empties it, including one made before the first entry is read.
UnpackedTree unpackTreeFromFile(const fs::path& archivePath, const fs::path& destination, const UnpackLimits& limits)
{
    const int fd = ::open(archivePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        struct stat st {};
        const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        const ByteSource read = [fd](std::uint64_t offset, std::size_t length, unsigned char* out) {
            // The search needs exact ranges, so a short read is continued from where it stopped
            // and one that meets the end of the file fails.
            std::size_t done = 0;
            while (done < length) {
                const ssize_t n = ::pread(fd, out + done, length - done, off_t(offset + done));
                if (n <= 0)
                    return false;
                done += std::size_t(n);
            }
            return true;
        };
        // Anything but a regular file skips the search, as its size says nothing about where a ZIP
        // directory would be.
        const bool refused = regular && zipNamesHoldANul(read, std::uint64_t(st.st_size));
        ::close(fd);
        if (refused)
            return refuseTree(destination, kNulNameError);
    }
    Reader reader(newReader());
    const int rc = archive_read_open_filename(reader.get(), archivePath.c_str(), kBlockBytes);
    return unpackTree(reader.get(), rc, destination, limits);
}

UnpackedTree unpackTreeFromMemory(const void* data, std::size_t size, const fs::path& destination,
                                  const UnpackLimits& limits)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    const ByteSource read = [bytes, size](std::uint64_t offset, std::size_t length, unsigned char* out) {
        // The offsets come from the archive's own records and may point anywhere, so each range is
        // tested against the buffer before it is copied.
        if (offset > size || length > size - offset)
            return false;
        if (length > 0)
            std::memcpy(out, bytes + offset, length);
        return true;
    };
    if (bytes && zipNamesHoldANul(read, size))
        return refuseTree(destination, kNulNameError);
    Reader reader(newReader());
    const int rc = archive_read_open_memory(reader.get(), data, size);
    // The reader is freed on return, after the tree or the error text has been copied out of it.
    return unpackTree(reader.get(), rc, destination, limits);
}

}  // namespace Kernova
