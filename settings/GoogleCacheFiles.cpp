// The Google Fonts download cache as maintenance sees it.
#include "settings/GoogleCacheFiles.h"

#include "platform/AsciiText.h"
#include "platform/Logger.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

namespace Kernova::Settings {

namespace {

// A name longer than its suffix: ".woff2" alone is no cache file.
bool endsWithIgnoringCase(const std::string& text, std::string_view suffix)
{
    return text.size() > suffix.size() && Text::endsWithIgnoringAsciiCase(text, suffix);
}

// Calls `onFile` for each cache file with the folder's descriptor, its name
// and its lstat information. The folder itself must be a real folder.
void forEachCacheFile(const std::string& folder, const std::function<void(int, const char*, const struct stat&)>& onFile)
{
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return;
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
        ::close(dirFd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (!isCacheFileName(entry->d_name))
            continue;
        struct stat info {};
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        onFile(dirFd, entry->d_name, info);
    }
    ::closedir(dir);
}

}  // namespace

bool isCacheFileName(const std::string& name)
{
    if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos)
        return false;
    return endsWithIgnoringCase(name, ".ttf") || endsWithIgnoringCase(name, ".otf");
}

CacheFolderTotals measureCacheFolder(const std::string& folder)
{
    CacheFolderTotals totals;
    forEachCacheFile(folder, [&](int, const char*, const struct stat& info) {
        ++totals.files;
        totals.bytes += info.st_size;
    });
    return totals;
}

std::int64_t clearCacheFolder(const std::string& folder)
{
    std::int64_t removed = 0;
    forEachCacheFile(folder, [&](int dirFd, const char* name, const struct stat&) {
        // unlinkat never follows a link, and the name was a regular file
        // just before.
        if (::unlinkat(dirFd, name, 0) == 0)
            ++removed;
        else
            logWarn(std::string("Could not remove cached Google font ") + name + ": " + std::strerror(errno));
    });
    return removed;
}

}  // namespace Kernova::Settings
