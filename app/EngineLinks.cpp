#include "app/EngineLinks.h"

#include "platform/Logger.h"

namespace EngineLinks {

bool initializeFontDatabase()
{
    logWarn("Main: the font database is not part of this build yet; the catalogue stays empty.");
    return false;
}

QMap<QString, QStringList> readFontTagMap()
{
    return {};
}

void syncFolderFontCount(const std::string&) {}

void resyncFolderFontCounts() {}

void checkpointFontDatabase(bool) {}

void closeFontDatabase() {}

void broadcastFontChange()
{
    // No font-change notifier yet; nothing this program does changes the
    // session's fonts until activation is part of the build.
}

void unloadAllSessionFonts()
{
    logInfo("Main: font activation is not part of this build yet; no session fonts to unload.");
}

}  // namespace EngineLinks
