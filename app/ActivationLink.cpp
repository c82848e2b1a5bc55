#include "app/ActivationLink.h"

#include "activation/ActivationServices.h"
#include "activation/FontActivator.h"
#include "activation/FontBroadcaster.h"
#include "app/ControllerServices.h"
#include "db/FontCache.h"
#include "db/FontDatabase.h"
#include "fontfile/FontFileParser.h"
#include "fontfile/FontInfo.h"
#include "library/WindowsFontProtection.h"
#include "platform/FontconfigChangeNotifier.h"
#include "platform/FontconfigFamilies.h"
#include "platform/LinkedFontSessionTable.h"
#include "platform/Logger.h"

namespace Kernova {

FontActivator& linkActivationEngine()
{
    FontBroadcaster& broadcaster = FontBroadcaster::getInstance();
    FontActivator& engine = FontActivator::getInstance();
    // Each announced change also marks the session's font list stale, so the
    // next question about installed families sees the change.
    broadcaster.setNotifier(std::make_shared<Platform::FontconfigChangeNotifier>(
        Platform::LinkedFontSessionTable::defaultFolder(),
        []() -> Platform::FontconfigFamilies& { return Platform::FontconfigFamilies::instance(); }));
    ActivationLinks links;
    links.broadcaster = &broadcaster;
    links.isProtectedFile = [](const std::string& path) {
        return WindowsFontProtection::instance().isProtectedFile(path);
    };
    // The catalogue is reached when a hook runs, not now: the engine is
    // linked before the start-up opens the catalogue. It follows an Adobe
    // font that moved between the Adobe folders, and forgets a deleted
    // temporary copy.
    links.catalogFileMoved = [](const std::string& from, const std::string& to, bool enabled) {
        FontCache& cache = ControllerServices::fontCache();
        cache.remove(from);
        FontInfo info;
        if (parseFontFile(to, info)) {
            info.isActive = enabled;
            info.isAdobe = true;
            info.filePath = to;
            cache.put(to, 0, 0, info);
            cache.save();
        }
    };
    links.clearSystemFlags = [](const std::string& path) {
        if (!FontDatabase::getInstance().setFontSystemFlags(path, false, false))
            logWarn("Activation: the library keeps the system flags of " + path + " until its next scan.");
    };
    links.catalogFileRemoved = [](const std::string& path) {
        ControllerServices::fontCache().remove(path);
        ControllerServices::fontCache().save();
    };
    engine.link(std::move(links));
    return engine;
}

}  // namespace Kernova
