/*
 * Gives a test run its own folder below the system's temporary directory, points HOME and the XDG
 * variables into it and offers helpers for files, fixtures and shell commands. testRoot() makes
 * the folder on its first call and makeTempDir() builds below it. Processes started after
 * redirectHome() inherit the redirected variables.
 */
#include "tests/support/TestEnvironment.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Kernova::Test {
namespace {
fs::path g_root;
std::atomic<int> g_counter{0};
}  // namespace

void redirectHome(const fs::path& root)
{
    const std::pair<const char*, const char*> dirs[] = {
        {"HOME", "home"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"XDG_STATE_HOME", "home/.local/state"},
        {"XDG_RUNTIME_DIR", "runtime"},
    };
    for (const auto& [var, sub] : dirs) {
        const fs::path p = root / sub;
        fs::create_directories(p);
        ::setenv(var, p.c_str(), 1);
    }
    // The XDG rules want the runtime folder open to its owner alone, while create_directories
    // leaves the mode to the umask.
    fs::permissions(root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
}

const fs::path& testRoot()
{
    if (g_root.empty()) {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, which
        // then holds the real path.
        std::string tmpl = (fs::temp_directory_path() / "kernova-test-XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            throw std::runtime_error("cannot create the test folder");
        g_root = tmpl;
    }
    return g_root;
}

fs::path makeTempDir(const std::string& prefix)
{
    // One counter serves all prefixes: "upd" and then "rb" give upd-1 and rb-2. Names therefore do
    // not repeat within a process.
    const fs::path p = testRoot() / "tmp" / (prefix + "-" + std::to_string(++g_counter));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

fs::path fixturePath(const std::string& relative)
{
    // The environment variable wins over the path compiled in.
    const char* base = std::getenv("KERNOVA_FIXTURES");
    return fs::path(base ? base : KERNOVA_FIXTURES_DEFAULT) / relative;
}

std::string readTextFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeTextFile(const fs::path& path, const std::string& text)
{
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string runCommand(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

std::string fontsListedByFontconfig(const std::string& pathPart)
{
    std::string lines;
    std::istringstream all(runCommand("fc-list : file family"));
    for (std::string line; std::getline(all, line);)
        if (line.find(pathPart) != std::string::npos)
            lines += line + "\n";
    return lines;
}

}  // namespace Kernova::Test
