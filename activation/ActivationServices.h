#pragma once

#include "activation/FaceNameSource.h"
#include "platform/FontSessionTable.h"
#include "platform/UserFontRegistry.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace Kernova {
class FontBroadcaster;

// What the program joins an engine to beyond the platform: its font change
// notice, its protected-font list and its catalogue. Each may be left
// empty; an engine without them announces nothing, protects nothing beyond
// the operating system's folders and tells no catalogue.
struct ActivationLinks {
    FontBroadcaster* broadcaster = nullptr;  // not owned; may be null

    // The protected-system-font test, asked for the path and for its key.
    std::function<bool(const std::string&)> isProtectedFile;
    // Tells the font catalogue that a file is no longer a system or
    // protected font.
    std::function<void(const std::string&)> clearSystemFlags;

    // The font catalogue's record of an Adobe font that moved between the
    // Adobe folders (old path, new path, now enabled), and of a file that
    // was deleted.
    std::function<void(const std::string&, const std::string&, bool)> catalogFileMoved;
    std::function<void(const std::string&)> catalogFileRemoved;
};

// Everything the activation engine reaches outside itself. The program
// starts from ActivationServices::platformDefaults() and adds its links;
// tests put fakes in their place.
struct ActivationServices : ActivationLinks {
    std::shared_ptr<Platform::FontSessionTable> sessionTable;
    std::shared_ptr<Platform::UserFontRegistry> registry;
    std::shared_ptr<FaceNameSource> faces;

    // True for a font that the operating system manages (its font folders).
    std::function<bool(const std::string&)> isOsManagedPath;

    // The folder that holds Adobe's "Fonts" and "DisabledFonts" folders;
    // empty when it cannot be determined, which leaves the Adobe
    // integration inert.
    std::filesystem::path adobeRoot;

    // The session table, registry, face names and system-folder test of
    // this platform, with no links.
    static ActivationServices platformDefaults();
};

}  // namespace Kernova
