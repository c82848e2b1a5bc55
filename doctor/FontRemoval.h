#pragma once

// Removing a font file from the user's system: it is deactivated, its font
// registry values and session loads are dropped, the session is told, and
// the file goes to the Trash, from which the user can take it back.

#include <functional>
#include <memory>
#include <string>

class FontActivator;

namespace Kernova::Platform {
class FontChangeNotifier;
class FontconfigFamilies;
class FontSessionTable;
class UserFontRegistry;
}  // namespace Kernova::Platform

namespace Kernova {

class FontCache;
class FontDatabase;

struct FontRemovalServices {
    FontActivator* activator = nullptr;  // not owned; may be null
    std::shared_ptr<Platform::UserFontRegistry> registry;
    std::shared_ptr<Platform::FontSessionTable> sessionTable;
    std::shared_ptr<Platform::FontChangeNotifier> notifier;
    // Moves the file to the Trash; false with the reason when it stays.
    std::function<bool(const std::string& path, std::string& error)> moveToTrash;
    // Forgets the file in the font database and the metadata cache, and
    // flushes the cache.
    std::function<void(const std::string& path)> forgetCatalogued;

    // The program's activator, database, cache and font list (each
    // outliving what the answer is handed to; the last three reached at
    // first use), the user's registry, the session's font table and the
    // desktop's Trash.
    static FontRemovalServices platformDefaults(FontActivator& activator, std::function<FontDatabase&()> database,
                                                std::function<FontCache&()> cache,
                                                std::function<Platform::FontconfigFamilies&()> families);
};

namespace FontDoctorEngine {

// Sends the file to the Trash after deactivating and unregistering it. True
// when the file is in the Trash and forgotten by the database and the cache;
// false (the file in place, an ERROR line naming the reason) when the Trash
// refused it, or at once when the file is missing.
bool deleteFontFile(const std::string& path, const FontRemovalServices& services);

// Drops this program's registry values that name exactly `path`, unloads the
// file from the session (at most five loads) and tells the session that its
// fonts changed.
void unregisterFontFile(const std::string& path, const FontRemovalServices& services);

}  // namespace FontDoctorEngine
}  // namespace Kernova
