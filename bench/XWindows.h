#pragma once
// Looking at and driving the X display a benchmark's program draws on, through
// the command-line tools (xdotool).

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/types.h>

namespace KernovaBench {

// What `command` writes to its standard output (empty when it cannot run).
inline std::string commandOutput(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return out;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
        out.append(buffer.data(), n);
    return out;
}

// Runs xdotool with `args`; true when it succeeded.
inline bool xdotool(const std::string& args)
{
    return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
}

struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// The largest visible window of the process `pid`.
inline std::optional<WindowGeometry> largestWindowOf(pid_t pid)
{
    std::optional<WindowGeometry> best;
    std::istringstream ids(commandOutput("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
    std::string id;
    while (ids >> id) {
        std::istringstream shell(commandOutput("xdotool getwindowgeometry --shell " + id + " 2>/dev/null"));
        WindowGeometry g;
        std::string line;
        while (std::getline(shell, line)) {
            if (line.rfind("X=", 0) == 0)
                g.x = std::atoi(line.c_str() + 2);
            else if (line.rfind("Y=", 0) == 0)
                g.y = std::atoi(line.c_str() + 2);
            else if (line.rfind("WIDTH=", 0) == 0)
                g.width = std::atoi(line.c_str() + 6);
            else if (line.rfind("HEIGHT=", 0) == 0)
                g.height = std::atoi(line.c_str() + 7);
        }
        if (!best || g.width * g.height > best->width * best->height)
            best = g;
    }
    return best;
}

}  // namespace KernovaBench
