#include "app/ForwardedStartNote.h"

#include "platform/DataPaths.h"
#include "platform/Logger.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The application log writes INFO lines to its file only in debug mode
// (KERNOVA_DEBUG, read the same way); the note follows the same rule.
bool infoLinesAreLogged()
{
    const char* v = std::getenv("KERNOVA_DEBUG");
    if (!v)
        return false;
    const std::string_view s(v);
    return s == "1" || s == "true" || s == "TRUE" || s == "debug" || s == "DEBUG";
}

}  // namespace

fs::path noteForwardedStart(std::string_view message, const std::vector<fs::path>& candidates)
{
    const std::string entry = "[INFO] " + std::string(message) + "\n";
    std::fwrite(entry.data(), 1, entry.size(), stderr);
    if (!infoLinesAreLogged())
        return {};
    const std::string line = "[" + Logger::getCurrentTimestamp() + "] " + entry;
    for (const fs::path& log : candidates) {
        // No O_CREAT: a log that does not exist belongs to no running instance.
        const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // One write of the whole line, so it never splits a line of the
        // running instance.
        const ssize_t written = ::write(fd, line.data(), line.size());
        ::close(fd);
        if (written == static_cast<ssize_t>(line.size()))
            return log;
    }
    return {};
}

fs::path noteForwardedStart(std::string_view message)
{
    return noteForwardedStart(message, {Kernova::Platform::stateDirectory() / "debug.log",
                                        Kernova::Platform::defaultDataDirectory() / "debug.log"});
}
