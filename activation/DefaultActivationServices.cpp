// The program's engine and the platform services it runs on.
#include "activation/ActivationServices.h"
#include "activation/FontActivator.h"
#include "fontfile/FontFileParser.h"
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

// The returned services have a null broadcaster and empty link functions, so the engine works
// without announcements or a catalogue until link() is called.
ActivationServices ActivationServices::platformDefaults()
{
    ActivationServices services;
    services.sessionTable = std::make_shared<Platform::LinkedFontSessionTable>();
    services.registry = std::make_shared<Platform::JsonUserFontRegistry>();
    services.faces = std::make_shared<FontFileFaceNameSource>();
    services.isOsManagedPath = [](const std::string& path) {
        return Platform::isOsManagedFontPath(path);
    };
    // Adobe's per-user font folders have no counterpart on this platform.
    services.adobeRoot.clear();
    return services;
}

}  // namespace Kernova

// Built on the first call, which C++ makes thread-safe for a local static, and destroyed at
// process exit, where the destructor does its clean-up.
FontActivator& FontActivator::getInstance()
{
    static FontActivator engine(Kernova::ActivationServices::platformDefaults());
    return engine;
}

void FontActivator::link(Kernova::ActivationLinks links)
{
    // Assigning through the base replaces only the links and keeps the session table, registry and
    // face reader. A link left empty in the argument clears the one set before. No lock is taken,
    // so this belongs before other threads use the engine.
    static_cast<Kernova::ActivationLinks&>(services) = std::move(links);
}
