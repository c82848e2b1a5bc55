#include "updater/UpdateInstaller.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Kernova::Updater {

namespace {

struct ArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};

// libarchive may have no message for a failure.
std::string archiveError(archive* a)
{
    const char* message = archive_error_string(a);
    return message ? message : "unknown archive error";
}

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

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// Makes the parent folders of `relative` below `root`; records the new ones.
bool makeParents(const fs::path& root, const std::string& relative, std::vector<fs::path>* created)
{
    fs::path dir = root;
    const fs::path rel(relative);
    for (auto it = rel.begin(); it != rel.end(); ++it) {
        if (std::next(it) == rel.end())
            break;
        dir /= *it;
        struct stat st{};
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

fs::path makePrivateFolder(const fs::path& parent, const char* prefix)
{
    std::string templ = (parent / prefix).string() + "XXXXXX";
    if (!::mkdtemp(templ.data()))
        return {};
    return templ;
}

}  // namespace

bool looksLikeZip(std::string_view bytes)
{
    return bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K'
           && ((bytes[2] == 3 && bytes[3] == 4) || (bytes[2] == 5 && bytes[3] == 6));
}

bool unpackPackage(std::string_view bytes, const fs::path& staging, const UnpackLimits& limits,
                   std::vector<StagedFile>* files, std::string* error)
{
    std::unique_ptr<archive, ArchiveFree> a(archive_read_new());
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
        if (++entries > limits.maxEntries) {
            *error = "the archive holds more than " + std::to_string(limits.maxEntries) + " entries";
            return false;
        }
        const char* rawName = archive_entry_pathname(entry);
        const std::string raw = rawName ? rawName : "";
        if (const std::string why = unsafeEntryNameReason(raw); !why.empty()) {
            *error = "'" + raw + "': " + why;
            return false;
        }
        const std::string name = normalisedName(raw);
        if (name.empty() || name.rfind(".kernova-update-", 0) == 0) {
            *error = "'" + raw + "': reserved or empty name";
            return false;
        }
        const mode_t type = archive_entry_filetype(entry);
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) || (type != AE_IFREG && type != AE_IFDIR)) {
            *error = "'" + raw + "': only plain files and folders may be in an update";
            return false;
        }
        if (type == AE_IFDIR) {
            if (!makeParents(staging, name + "/x", nullptr)) {
                *error = "'" + raw + "': cannot create the folder";
                return false;
            }
            continue;
        }
        if (!seen.insert(name).second) {
            *error = "'" + raw + "': named twice";
            return false;
        }
        if (archive_entry_size_is_set(entry) && std::uint64_t(archive_entry_size(entry)) > limits.maxFileBytes) {
            *error = "'" + raw + "': larger than the limit for one file";
            return false;
        }
        if (!makeParents(staging, name, nullptr)) {
            *error = "'" + raw + "': cannot create its folder";
            return false;
        }
        const bool executable = (archive_entry_perm(entry) & 0111) != 0;
        const fs::path out = staging / name;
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
        ::fchmod(fd, executable ? 0755 : 0644);
        ::close(fd);
        if (!ok)
            return false;
        files->push_back(StagedFile{name, executable});
    }
    if (files->empty()) {
        *error = "the archive holds no files";
        return false;
    }
    return true;
}

bool installStaged(const fs::path& staging, const std::vector<StagedFile>& files, const fs::path& target,
                   std::string* error, const std::function<bool(std::size_t)>& beforeStep)
{
    const fs::path rollback = makePrivateFolder(target, ".kernova-update-rollback-");
    if (rollback.empty()) {
        *error = std::string("cannot create the rollback folder: ") + std::strerror(errno);
        return false;
    }
    struct Step {
        fs::path installed;
        fs::path stagedFrom;
        fs::path keptOld;  // empty when there was no old file
    };
    std::vector<Step> done;
    std::vector<fs::path> createdDirs;
    bool ok = true;
    for (std::size_t i = 0; i < files.size() && ok; ++i) {
        const StagedFile& f = files[i];
        const fs::path from = staging / f.relative;
        const fs::path to = target / f.relative;
        Step step{to, from, {}};
        if ((beforeStep && !beforeStep(i)) || !makeParents(target, f.relative, &createdDirs)) {
            *error = "cannot prepare " + to.string();
            ok = false;
            break;
        }
        struct stat st{};
        if (::lstat(to.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) {
                *error = "a folder stands where the update puts a file: " + to.string();
                ok = false;
                break;
            }
            step.keptOld = rollback / std::to_string(i);
            if (::rename(to.c_str(), step.keptOld.c_str()) != 0) {
                *error = "cannot set aside " + to.string() + ": " + std::strerror(errno);
                ok = false;
                break;
            }
        }
        ::chmod(from.c_str(), f.executable ? 0755 : 0644);
        if (::rename(from.c_str(), to.c_str()) != 0) {
            *error = "cannot put " + to.string() + " in place: " + std::strerror(errno);
            if (!step.keptOld.empty())
                ::rename(step.keptOld.c_str(), to.c_str());
            ok = false;
            break;
        }
        done.push_back(step);
    }
    if (!ok) {
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            ::rename(it->installed.c_str(), it->stagedFrom.c_str());
            if (!it->keptOld.empty())
                ::rename(it->keptOld.c_str(), it->installed.c_str());
        }
        for (auto it = createdDirs.rbegin(); it != createdDirs.rend(); ++it)
            ::rmdir(it->c_str());
    }
    std::error_code ec;
    fs::remove_all(rollback, ec);
    return ok;
}

bool installPackage(std::string_view bytes, const fs::path& target, const std::string& relaunchName,
                    const UnpackLimits& limits, std::string* error, const std::function<bool(std::size_t)>& beforeStep)
{
    const fs::path staging = makePrivateFolder(target, ".kernova-update-staging-");
    if (staging.empty()) {
        *error = std::string("cannot create the staging folder: ") + std::strerror(errno);
        return false;
    }
    std::vector<StagedFile> files;
    bool ok;
    if (looksLikeZip(bytes)) {
        ok = unpackPackage(bytes, staging, limits, &files, error);
    } else {
        const fs::path out = staging / relaunchName;
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0755);
        ok = fd >= 0 && writeAll(fd, bytes.data(), bytes.size());
        if (fd >= 0)
            ::close(fd);
        if (!ok)
            *error = "cannot stage the new program file";
        files.push_back(StagedFile{relaunchName, true});
    }
    if (ok)
        ok = installStaged(staging, files, target, error, beforeStep);
    std::error_code ec;
    fs::remove_all(staging, ec);
    return ok;
}

}  // namespace Kernova::Updater
