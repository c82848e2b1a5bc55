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

// Everything the activation engine reaches outside itself. The program uses
// ActivationServices::platformDefaults(); tests put fakes in their place.
struct ActivationServices {
    std::shared_ptr<Platform::FontSessionTable> sessionTable;
    std::shared_ptr<Platform::UserFontRegistry> registry;
    std::shared_ptr<FaceNameSource> faces;
    FontBroadcaster* broadcaster = nullptr;  // not owned; may be null

    // True for a font that the operating system manages (its font folders).
    std::function<bool(const std::string&)> isOsManagedPath;
    // The protected-system-font test, asked for the path and for its key.
    std::function<bool(const std::string&)> isProtectedFile;
    // Tells the font catalogue that a file is no longer a system or
    // protected font; empty when no catalogue is attached.
    std::function<void(const std::string&)> clearSystemFlags;

    // The font catalogue's record of an Adobe font that moved between the
    // Adobe folders (old path, new path, now enabled), and of a file that
    // was deleted. Empty when no catalogue is attached.
    std::function<void(const std::string&, const std::string&, bool)> catalogFileMoved;
    std::function<void(const std::string&)> catalogFileRemoved;

    // The folder that holds Adobe's "Fonts" and "DisabledFonts" folders;
    // empty when it cannot be determined, which leaves the Adobe
    // integration inert.
    std::filesystem::path adobeRoot;

    // The session table, registry, file checks and broadcaster of this platform.
    static ActivationServices platformDefaults();
};

}  // namespace Kernova
