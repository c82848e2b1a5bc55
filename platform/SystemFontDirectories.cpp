/*
 * Lists the font folders in fontconfig's configuration that lie outside the user's own folders,
 * and tests paths against that list. The list is built on the first call and kept until the
 * process ends, so a later change of the configuration or of HOME is not seen. When the
 * configuration cannot be loaded, the list stays empty and no path counts as managed by the
 * system.
 */
#include "platform/SystemFontDirectories.h"

#include "platform/PathKey.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <mutex>

namespace Kernova::Platform {
namespace {

std::vector<std::string> userFolders()
{
    std::vector<std::string> folders;
    for (const char* variable : {"HOME", "XDG_DATA_HOME"}) {
        const char* value = std::getenv(variable);
        // An unset, empty or relative value is skipped, since a configured folder could not be
        // compared with it.
        if (value && value[0] == '/')
            folders.emplace_back(value);
    }
    return folders;
}

std::vector<std::string> readSystemFontDirectories()
{
    std::vector<std::string> dirs;
    FcConfig* config = FcInitLoadConfig();  // configuration only, no font scan
    if (!config)
        return dirs;
    const std::vector<std::string> user = userFolders();
    if (FcStrList* list = FcConfigGetFontDirs(config)) {
        while (FcChar8* dir = FcStrListNext(list)) {
            // The string belongs to fontconfig, so it is copied before the list is closed.
            const std::string path(reinterpret_cast<const char*>(dir));
            bool isUser = false;
            for (const auto& folder : user)
                isUser = isUser || isSameOrInside(path, folder);
            if (!isUser && !path.empty() && path[0] == '/')
                dirs.push_back(path);
        }
        FcStrListDone(list);
    }
    FcConfigDestroy(config);
    return dirs;
}

}  // namespace

const std::vector<std::string>& systemFontDirectories()
{
    static const std::vector<std::string> dirs = readSystemFontDirectories();
    return dirs;
}

bool isOsManagedFontPath(std::string_view path)
{
    if (path.empty())
        return false;
    for (const auto& dir : systemFontDirectories())
        if (isSameOrInside(path, dir))
            return true;
    return false;
}

}  // namespace Kernova::Platform
