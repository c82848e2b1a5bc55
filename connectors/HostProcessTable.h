#pragma once

#include <optional>
#include <string>
#include <vector>

// Which design applications a list of running processes shows, and which
// host a foreground process is. Names are the executables' file names; a
// Windows program under Wine keeps its ".exe" name, and a native program
// without ".exe" is compared with the table's names with ".exe" dropped.
namespace Kernova::Connectors {

struct RunningHostProcesses {
    bool affinity = false;
    bool figma = false;
    bool corel = false;
    bool drawvane = false;
    bool operator==(const RunningHostProcesses&) const = default;
};

RunningHostProcesses classifyRunningHosts(const std::vector<std::string>& processNames);

struct ForegroundHost {
    std::string tag;          // "illustrator", "photoshop", ...
    std::string displayName;  // "Adobe Illustrator 2025", ...
};

// The host of a foreground process, from its executable's file name and
// full path (the path gives an Adobe release year); nothing for other programs.
std::optional<ForegroundHost> foregroundHostOf(const std::string& processName, const std::string& fullPath);

}  // namespace Kernova::Connectors
