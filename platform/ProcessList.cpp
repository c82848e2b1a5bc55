/*
 * Walks the numeric folders of a proc tree and builds one record for each process that can still
 * be read. Processes may end during the walk, so a failed read yields an empty string and the
 * process is skipped, not reported as an error. The root is a parameter, so any folder laid out
 * alike can be read.
 */
#include "platform/ProcessList.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace Kernova::Platform {

namespace {

// At most `limit` bytes of a small /proc file.
std::string readSmallFile(const std::string& path, std::size_t limit)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string data(limit, '\0');
    std::size_t used = 0;
    while (used < limit) {
        const ssize_t n = ::read(fd, data.data() + used, limit - used);
        // End of file and a read error both end the loop; the bytes gathered so far are returned.
        if (n <= 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    data.resize(used);
    return data;
}

}  // namespace

std::string processFileName(const std::string& path)
{
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::optional<ProcessInfo> readProcess(pid_t pid, const std::string& procRoot)
{
    const std::string base = procRoot + "/" + std::to_string(pid);
    // argv[0] is the first NUL-terminated string of cmdline.
    const std::string cmdline = readSmallFile(base + "/cmdline", 4096);
    ProcessInfo info;
    info.pid = pid;
    // Without a NUL, find gives npos and substr takes the whole text, as when the first argument
    // fills the 4096 bytes.
    const std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
    if (!argv0.empty()) {
        info.name = processFileName(argv0);
    } else {
        // Kernel threads and zombies have an empty cmdline but still have a comm, which ends in a
        // newline.
        std::string comm = readSmallFile(base + "/comm", 64);
        if (comm.empty())
            return std::nullopt;  // gone, or not ours to read
        while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\0'))
            comm.pop_back();
        info.name = comm;
    }
    // Under Wine the exe link leads to the loader, so the Windows path from argv[0] tells more.
    if (argv0.find('\\') != std::string::npos) {
        info.fullPath = argv0;
    } else {
        char target[4096];
        // readlink adds no terminating NUL, so the string is built from the returned length. When
        // the link cannot be read, argv[0] stands in, and it may be empty.
        const ssize_t n = ::readlink((base + "/exe").c_str(), target, sizeof target - 1);
        info.fullPath = n > 0 ? std::string(target, static_cast<std::size_t>(n)) : argv0;
    }
    return info;
}

std::vector<ProcessInfo> listProcesses(const std::string& procRoot)
{
    std::vector<ProcessInfo> processes;
    DIR* dir = ::opendir(procRoot.c_str());
    if (!dir)
        return processes;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // Nine digits reach at most 999999999, which fits a 32-bit pid_t, so neither stol nor the
        // cast can overflow.
        if (name.size() > 9)
            continue;
        if (std::optional<ProcessInfo> info = readProcess(static_cast<pid_t>(std::stol(name)), procRoot))
            processes.push_back(std::move(*info));
    }
    ::closedir(dir);
    return processes;
}

}  // namespace Kernova::Platform
