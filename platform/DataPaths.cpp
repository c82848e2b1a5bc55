/*
 * Works out where the program's files belong from environment variables, the user's home and
 * user-dirs.dirs. The base folders come from xdgFolder or userHomeFolder, and the program's own
 * folders are built on them with below. An unknown base travels through as an empty path, which
 * callers have to check for. Most functions just compute a path; the two whose names start with
 * "ensure" also create the folder and return empty when it is not there afterwards.
 */
#include "platform/DataPaths.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Kernova::Platform {
namespace {

// An absolute folder from the environment, without a trailing separator.
fs::path absoluteFolder(const char* value)
{
    // A relative value counts as unset, so callers go on to their fallback.
    if (value == nullptr || value[0] != '/')
        return {};
    fs::path folder = fs::path(value).lexically_normal();
    // A trailing separator leaves an empty file name: "/a/b/" becomes "/a/b". The root is left out
    // of this and stays "/".
    if (!folder.has_filename() && folder != folder.root_path())
        folder = folder.parent_path();
    return folder;
}

fs::path xdgFolder(const char* variable, const char* homeRelative)
{
    if (fs::path folder = absoluteFolder(std::getenv(variable)); !folder.empty())
        return folder;
    const fs::path home = userHomeFolder();
    return home.empty() ? fs::path() : home / homeRelative;
}

// `base` / `name`, or empty when the base is unknown: never a folder
// relative to wherever the program happens to run.
fs::path below(const fs::path& base, const char* name)
{
    return base.empty() ? fs::path() : base / name;
}

// The value of `key` in a user-dirs.dirs file (lines KEY="$HOME/name" or
// KEY="/absolute", backslash escapes in the quotes), as a folder; empty when
// the file does not set it or sets it to anything else. The last setting of
// a key counts, as when the shell reads the file.
fs::path userDirsEntry(const fs::path& file, const std::string& key, const fs::path& home)
{
    // If the file cannot be opened, the loop does not run and the result is empty.
    std::ifstream in(file);
    fs::path found;
    std::string line;
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(" \t");
        // The key must be followed directly by "=", so a longer key with the same beginning does
        // not match.
        if (start == std::string::npos || line[start] == '#' || line.compare(start, key.size() + 1, key + "=") != 0)
            continue;
        const std::string raw = line.substr(start + key.size() + 1);
        // A value without an opening quote is skipped and leaves an earlier setting in force, as
        // does one without a closing quote below.
        if (raw.size() < 2 || raw.front() != '"')
            continue;
        std::string value;
        bool closed = false;
        for (size_t i = 1; i < raw.size(); ++i) {
            // The character after a backslash is taken literally, so an escaped quote does not end
            // the value.
            if (raw[i] == '\\' && i + 1 < raw.size()) {
                value += raw[++i];
            } else if (raw[i] == '"') {
                closed = true;
                break;
            } else {
                value += raw[i];
            }
        }
        if (!closed)
            continue;
        // With home "/home/u", "$HOME/Music" loses its first 6 characters and becomes
        // "/home/u/Music". A quoted value of another form, such as "Music", clears what an earlier
        // line had set.
        if (value == "$HOME" || value == "$HOME/")
            found = home;
        else if (value.rfind("$HOME/", 0) == 0)
            found = home.empty() ? fs::path() : (home / value.substr(6)).lexically_normal();
        else if (!value.empty() && value.front() == '/')
            found = absoluteFolder(value.c_str());
        else
            found.clear();
    }
    // A value like "$HOME/Music/" still ends in a separator after normalising; it is removed here.
    if (!found.empty() && !found.has_filename() && found != found.root_path())
        found = found.parent_path();
    return found;
}

}  // namespace

fs::path userFolder(UserFolder which)
{
    const fs::path home = userHomeFolder();
    if (home.empty())
        return {};
    const char* name = which == UserFolder::Desktop ? "DESKTOP" : which == UserFolder::Documents ? "DOCUMENTS" : "PICTURES";
    const std::string key = std::string("XDG_") + name + "_DIR";
    // The file is asked before the environment variable of the same name.
    if (const fs::path config = userConfigHome(); !config.empty()) {
        if (fs::path entry = userDirsEntry(config / "user-dirs.dirs", key, home); !entry.empty())
            return entry;
    }
    if (fs::path variable = absoluteFolder(std::getenv(key.c_str())); !variable.empty())
        return variable;
    // Without any setting the desktop has a folder of its own under home, while documents and
    // pictures fall back to home itself.
    return which == UserFolder::Desktop ? home / "Desktop" : home;
}

fs::path userHomeFolder()
{
    if (fs::path home = absoluteFolder(std::getenv("HOME")); !home.empty())
        return home;
    // Reached when HOME is unset or relative: the user database supplies the folder, and
    // absoluteFolder also copes with a null pw_dir.
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr ? absoluteFolder(entry->pw_dir) : fs::path();
}

fs::path userDataHome()
{
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

fs::path userConfigHome()
{
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

fs::path userCacheHome()
{
    return xdgFolder("XDG_CACHE_HOME", ".cache");
}

fs::path userStateHome()
{
    return xdgFolder("XDG_STATE_HOME", ".local/state");
}

fs::path userRuntimeFolder()
{
    // Has no fallback, so the result is empty when the variable is unset or relative.
    return absoluteFolder(std::getenv("XDG_RUNTIME_DIR"));
}

std::vector<fs::path> userFontFolders()
{
    std::vector<fs::path> folders;
    if (fs::path data = below(userDataHome(), "fonts"); !data.empty())
        folders.push_back(std::move(data));
    if (fs::path dotFonts = below(userHomeFolder(), ".fonts"); !dotFonts.empty())
        folders.push_back(std::move(dotFonts));
    return folders;
}

fs::path programDataDirectory()
{
    return below(userDataHome(), "Kernova");
}

fs::path applicationDataDirectory()
{
    return below(programDataDirectory(), "Kernova");
}

fs::path defaultDataDirectory()
{
    return below(programDataDirectory(), "ViroRizoduz");
}

fs::path ensureDefaultDataDirectory()
{
    const fs::path dir = defaultDataDirectory();
    if (dir.empty())
        return {};
    std::error_code ec;
    fs::create_directories(dir, ec);
    // The error from creating is passed over; what counts is whether the folder exists now.
    return fs::is_directory(dir, ec) ? dir : fs::path();
}

fs::path configDirectory()
{
    return below(userConfigHome(), "Kernova");
}

fs::path cacheDirectory()
{
    return below(userCacheHome(), "Kernova");
}

fs::path stateDirectory()
{
    return below(userStateHome(), "Kernova");
}

fs::path ensureStateDirectory()
{
    const fs::path dir = stateDirectory();
    if (dir.empty())
        return {};
    std::error_code ec;
    // create_directories returns true when it made the folder, so one that already existed keeps
    // its permissions. A new one is limited to its owner.
    if (fs::create_directories(dir, ec))
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    return fs::is_directory(dir, ec) ? dir : fs::path();
}

fs::path executableDirectory()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read, the current folder stands in.
    return ec ? fs::current_path(ec) : exe.parent_path();
}

}  // namespace Kernova::Platform
