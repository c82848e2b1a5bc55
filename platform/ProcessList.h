#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// The processes of the machine, read from /proc. A process is named by the
// file name of its argv[0], "\" splitting as well as "/", so a program
// running under Wine shows its Windows executable ("Photo.exe").
namespace Kernova::Platform {

struct ProcessInfo {
    pid_t pid = 0;
    std::string name;      // file name of argv[0]; the kernel's `comm` when argv is empty
    std::string fullPath;  // argv[0] when it is a Windows path (Wine), else the target of /proc/<pid>/exe
};

// Every process whose entry can be read; an empty list when `procRoot`
// cannot be read.
std::vector<ProcessInfo> listProcesses(const std::string& procRoot = "/proc");

// One process, or nothing when it is gone or unreadable.
std::optional<ProcessInfo> readProcess(pid_t pid, const std::string& procRoot = "/proc");

// The file name of a path, cut at the last "/" or "\".
std::string processFileName(const std::string& path);

}  // namespace Kernova::Platform
