#include "app/ActivationLink.h"

#include "activation/ActivationServices.h"
#include "activation/FontActivator.h"
#include "activation/FontBroadcaster.h"
#include "db/FontCache.h"
#include "db/FontDatabase.h"
#include "fontfile/FontFileParser.h"
#include "fontfile/FontInfo.h"
#include "library/WindowsFontProtection.h"
#include "platform/Logger.h"

namespace Kernova {

FontActivator& linkActivationEngine()
{
    FontBroadcaster& broadcaster = FontBroadcaster::getInstance();
    FontActivator& engine = FontActivator::getInstance();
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
        FontCache& cache = FontCache::getInstance();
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
        FontCache::getInstance().remove(path);
        FontCache::getInstance().save();
    };
    engine.link(std::move(links));
    return engine;
}

}  // namespace Kernova
