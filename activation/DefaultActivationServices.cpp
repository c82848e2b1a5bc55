// The program's engine and the platform services it runs on.
#include "activation/ActivationServices.h"
#include "activation/FontActivator.h"
#include "activation/FontBroadcaster.h"

#include "db/FontCache.h"
#include "db/FontDatabase.h"
#include "platform/Logger.h"
#include "fontfile/FontFileParser.h"
#include "fontfile/FontInfo.h"
#include "library/WindowsFontProtection.h"
#include "platform/JsonUserFontRegistry.h"
#include "platform/LinkedFontSessionTable.h"
#include "platform/SystemFontDirectories.h"

namespace Kernova {

int FontFileFaceNameSource::flavor(const std::string& path) const
{
    return detectSfntFlavor(path);
}

TtcHeader FontFileFaceNameSource::collectionOffsets(const std::string& path) const
{
    return readTtcFaceOffsets(path);
}

FontFaceNames FontFileFaceNameSource::faceNames(const std::string& path, uint32_t faceOffset) const
{
    return readFaceNames(path, faceOffset);
}

std::u16string FontFileFaceNameSource::registryName(const FontFaceNames& names) const
{
    return makeRegistryFontName(names);
}

ActivationServices ActivationServices::platformDefaults()
{
    ActivationServices services;
    services.sessionTable = std::make_shared<Platform::LinkedFontSessionTable>();
    services.registry = std::make_shared<Platform::JsonUserFontRegistry>();
    services.faces = std::make_shared<FontFileFaceNameSource>();
    services.broadcaster = &FontBroadcaster::getInstance();
    services.isOsManagedPath = [](const std::string& path) {
        return Platform::isOsManagedFontPath(path);
    };
    services.isProtectedFile = [](const std::string& path) {
        return WindowsFontProtection::instance().isProtectedFile(path);
    };
    // The catalogue follows an Adobe font that moved between the Adobe
    // folders, and forgets a deleted temporary copy.
    services.catalogFileMoved = [](const std::string& from, const std::string& to, bool enabled) {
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
    services.clearSystemFlags = [](const std::string& path) {
        if (!FontDatabase::getInstance().setFontSystemFlags(path, false, false))
            logWarn("Activation: the library keeps the system flags of " + path + " until its next scan.");
    };
    services.catalogFileRemoved = [](const std::string& path) {
        FontCache::getInstance().remove(path);
        FontCache::getInstance().save();
    };
    // Adobe's per-user font folders have no counterpart on this platform.
    services.adobeRoot.clear();
    return services;
}

}  // namespace Kernova

FontActivator& FontActivator::getInstance()
{
    // The broadcaster is built first so that it is torn down after the
    // engine, whose teardown still flushes through it.
    Kernova::FontBroadcaster::getInstance();
    static FontActivator engine(Kernova::ActivationServices::platformDefaults());
    return engine;
}
