#pragma once

// The quarantine vault's engine: a font damaged beyond repair is unloaded,
// moved (never over another file) into the quarantine folder and recorded in
// quarantine_manifest.json there; a restore moves it back to where it came
// from when that place is safe to write, else into the managed-fonts folder.
// Every read-modify-write of the manifest is serialised by one mutex, so the
// GUI thread and the heal worker never lose each other's entries.

#include <functional>
#include <string>

class FontActivator;

namespace Kernova {

struct QuarantineServices {
    std::string quarantineFolder;   // created when missing
    std::string managedFontsFolder; // where restores without a safe origin go
    FontActivator* activator = nullptr;  // not owned; may be null
    // Forgets the file in the font database and the metadata cache.
    std::function<void(const std::string& path)> forgetCatalogued;
    // Whether a manifest's originalPath may be written by a restore (beyond
    // the checks of the path's own form, which are always made).
    std::function<bool(const std::string& path)> restoreTargetAllowed;
};

inline constexpr const char* kQuarantineManifestName = "quarantine_manifest.json";

// True when our parser reads glyphs and a family name and FreeType opens the
// face: such a font is not isolated.
bool isReadableFont(const std::string& path);

namespace FontDoctorEngine {

// Quarantines `path`; on success `quarantinedPath` is its place in the vault.
// On failure `failReason` says why (refused code, readable font, missing
// file, the move's error).
bool quarantineFontFile(const std::string& path, const std::string& reasonCode, const std::string& fullReason,
                        std::string& quarantinedPath, const QuarantineServices& services,
                        std::string* failReason = nullptr);

// Moves a quarantined file back; on success `restoredPath` is where it is
// now. Nothing is replaced: an occupied target fails, the file and its
// manifest entry staying in the vault.
bool restoreQuarantinedFile(const std::string& quarantinedPath, std::string& restoredPath,
                            const QuarantineServices& services);

}  // namespace FontDoctorEngine
}  // namespace Kernova
