#include "platform/DataPaths.h"

#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace Kernova::Platform {
namespace {

fs::path xdgFolder(const char* variable, const char* homeRelative)
{
    const char* value = std::getenv(variable);
    // The XDG base-directory rules ignore relative values.
    if (value && *value && value[0] == '/')
        return fs::path(value);
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / homeRelative;
}

}  // namespace

fs::path defaultDataDirectory()
{
    return xdgFolder("XDG_DATA_HOME", ".local/share") / "Kernova" / "ViroRizoduz";
}

fs::path ensureDefaultDataDirectory()
{
    const fs::path dir = defaultDataDirectory();
    std::error_code ec;
    fs::create_directories(dir, ec);
    return fs::is_directory(dir, ec) ? dir : fs::path();
}

fs::path configDirectory()
{
    return xdgFolder("XDG_CONFIG_HOME", ".config") / "Kernova";
}

fs::path stateDirectory()
{
    return xdgFolder("XDG_STATE_HOME", ".local/state") / "Kernova";
}

fs::path ensureStateDirectory()
{
    const fs::path dir = stateDirectory();
    std::error_code ec;
    if (fs::create_directories(dir, ec))
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    return fs::is_directory(dir, ec) ? dir : fs::path();
}

fs::path executableDirectory()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path(ec) : exe.parent_path();
}

}  // namespace Kernova::Platform
