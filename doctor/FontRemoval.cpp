/*
 * Takes a font file out of use and into the Trash through a bundle of replaceable services. An
 * unset service just skips its step, except the Trash mover, without which a deletion fails.
 * Deletion deactivates the font, drops its registry values and session loads, and only then moves
 * the file. The catalogue forgets the path last, so a refused move leaves the font listed.
 */
#include "doctor/FontRemoval.h"

#include "activation/FontActivator.h"
#include "db/FontCache.h"
#include "db/FontDatabase.h"
#include "platform/FileTrash.h"
#include "platform/FontconfigChangeNotifier.h"
#include "platform/JsonUserFontRegistry.h"
#include "platform/LinkedFontSessionTable.h"
#include "platform/Logger.h"

#include <QString>

#include <sys/stat.h>

namespace Kernova {

namespace {

constexpr int kMaxUnloadPasses = 5;

}  // namespace

FontRemovalServices FontRemovalServices::platformDefaults(FontActivator& activator,
                                                          std::function<FontDatabase&()> database,
                                                          std::function<FontCache&()> cache,
                                                          std::function<Platform::FontconfigFamilies&()> families)
{
    FontRemovalServices services;
    services.activator = &activator;
    services.registry = std::make_shared<Platform::JsonUserFontRegistry>();
    services.sessionTable = std::make_shared<Platform::LinkedFontSessionTable>(
        Platform::LinkedFontSessionTable::defaultFolder(), false);
    services.notifier = std::make_shared<Platform::FontconfigChangeNotifier>(
        Platform::LinkedFontSessionTable::defaultFolder(), std::move(families));
    services.moveToTrash = [](const std::string& path, std::string& error) {
        return Platform::moveFileToTrash(QString::fromStdString(path), error);
    };
    // The accessors are called at each removal, so building the services touches neither store.
    // The metadata entry is dropped and saved even when the database removal fails.
    services.forgetCatalogued = [database = std::move(database), cache = std::move(cache)](const std::string& path) {
        FontCache& metadata = cache();
        metadata.remove(path);
        if (!database().removePath(path))
            logWarn("Font doctor: the library still lists a removed font until its next scan: " + path);
        metadata.save();
    };
    return services;
}

namespace FontDoctorEngine {

void unregisterFontFile(const std::string& path, const FontRemovalServices& services)
{
    if (services.registry && services.registry->isAvailable()) {
        // Linux does not fold case: only a value naming exactly this file is ours to drop.
        std::vector<Platform::RegistryValue> named;
        // Matches are collected before any is deleted: values are read by index, and a deletion
        // during the walk could shift a later one past it.
        Platform::RegistryValue value;
        for (std::size_t i = 0; services.registry->enumValue(i, value); ++i)
            if (value.data == path)
                named.push_back(value);
        for (const Platform::RegistryValue& v : named)
            if (services.registry->deleteOwnValue(v.name, v.data))
                logInfo("Unregistered font from registry: " + path);
    }
    // Each successful unload counts as one pass and the first failure ends the loop: two successes
    // and a failure make three calls. The cap stops a table that keeps reporting success.
    if (services.sessionTable)
        for (int pass = 0; pass < kMaxUnloadPasses && services.sessionTable->unload(path); ++pass) {
        }
    if (services.notifier)
        services.notifier->notifyFontsChanged();
}

bool deleteFontFile(const std::string& path, const FontRemovalServices& services)
{
    // lstat looks at a link itself, so a dangling link can still be removed. A missing file
    // returns before any service is called.
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0)
        return false;
    if (services.activator != nullptr) {
        services.activator->removeTimedActivation(path);
        std::string error;
        services.activator->deactivateFont(path, error);  // an inactive font is fine
    }
    unregisterFontFile(path, services);

    // This text reaches the log only when no mover is set, since the short circuit then leaves it
    // untouched.
    std::string error = "no Trash available";
    if (!services.moveToTrash || !services.moveToTrash(path, error)) {
        // The file stays: a font the Trash refuses is never destroyed instead.
        logError("Failed to delete font file: " + path + " (" + error + ")");
        return false;
    }
    if (services.forgetCatalogued)
        services.forgetCatalogued(path);
    logInfo("Safely deleted font file (moved to the Trash): " + path);
    return true;
}

}  // namespace FontDoctorEngine
}  // namespace Kernova
