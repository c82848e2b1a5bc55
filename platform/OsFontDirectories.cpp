/*
 * Asks fontconfig for its font folders, drops those belonging to the user, and tests paths against
 * the rest. The list is built by the first request and kept until the process ends, so a later
 * change to the configuration or to HOME has no effect. Folders are stored as path keys, and both
 * the filter and the test compare whole components.
 */
#include "platform/OsFontDirectories.h"

#include "platform/PathKey.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>

namespace Kernova::Platform {

namespace {

std::vector<std::string> userFolders()
{
    std::vector<std::string> folders;
    for (const char* variable : {"HOME", "XDG_DATA_HOME"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0')
            folders.emplace_back(value);
    }
    return folders;
}

std::vector<std::string> readDirectories()
{
    std::vector<std::string> directories;
    // The caller owns this configuration, so it is destroyed below; loading it this way does not
    // scan the fonts themselves.
    FcConfig* config = FcInitLoadConfig();
    if (config == nullptr)
        return directories;
    const std::vector<std::string> user = userFolders();
    if (FcStrList* list = FcConfigGetFontDirs(config)) {
        while (FcChar8* dir = FcStrListNext(list)) {
            const std::string folder = pathKey(reinterpret_cast<const char*>(dir));
            // An empty key names no folder, so it is dropped along with the personal ones.
            bool personal = folder.empty();
            for (const auto& home : user)
                personal = personal || isSameOrInside(folder, home);
            if (!personal)
                directories.push_back(folder);
        }
        FcStrListDone(list);
    }
    FcConfigDestroy(config);
    return directories;
}

}  // namespace

const std::vector<std::string>& osManagedFontDirectories()
{
    static const std::vector<std::string> directories = readDirectories();
    return directories;
}

bool isOsManagedFontPath(std::string_view path)
{
    if (path.empty())
        return false;
    for (const auto& folder : osManagedFontDirectories())
        if (isSameOrInside(path, folder))
            return true;
    return false;
}

}  // namespace Kernova::Platform
