#include "activation/RemovedFileDeactivation.h"

#include "activation/FontActivator.h"
#include "platform/Logger.h"

namespace Kernova {

int deactivateRemovedFiles(FontActivator& engine, const std::vector<std::string>& paths)
{
    int deactivated = 0;
    engine.holdBroadcasts();
    for (const std::string& path : paths) {
        if (!engine.isFontActive(path))
            continue;
        std::string error;
        if (engine.deactivateFont(path, error)) {
            ++deactivated;
            logInfo("Removed file deactivated: " + path);
        } else {
            logWarn("A removed file could not be deactivated: " + path + ": " + error);
        }
    }
    engine.releaseBroadcasts();
    return deactivated;
}

}  // namespace Kernova
