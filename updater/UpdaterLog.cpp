/*
 * Appends one timestamped line per call and closes the file again, so no descriptor or other state
 * lives on between calls. A folder, open or file check that fails ends the call silently, and
 * callers get no sign of it.
 */
#include "updater/UpdaterLog.h"

#include "platform/DataPaths.h"

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kernova::Updater {

namespace {

constexpr off_t kMaxLogBytes = 1 << 20;

}  // namespace

void logLine(std::string_view text)
{
    const std::string folder = Platform::stateDirectory().string();
    if (folder.empty())
        return;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
    const std::string path = folder + "/Kernova_Updater.log";
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // Checked on the open descriptor, not the path, so the answer holds for the very file written
    // below.
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return;
    }
    // Exactly 1048576 bytes is still appended to; one more empties the file, and O_APPEND then
    // puts this line at offset 0.
    if (st.st_size > kMaxLogBytes)
        ::ftruncate(fd, 0);
    char prefix[40];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::strftime(prefix, sizeof prefix, "[%Y-%m-%d %H:%M:%S] ", &local);
    std::string line = prefix;
    line.append(text);
    line.push_back('\n');
    const ssize_t written = ::write(fd, line.data(), line.size());
    (void)written;
    ::close(fd);
}

}  // namespace Kernova::Updater
