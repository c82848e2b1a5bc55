#pragma once

// The quarantine vault's engine: a font damaged beyond repair is unloaded,
// moved (never over another file) into the quarantine folder and recorded in
// quarantine_manifest.json there; a restore moves it back to where it came
// from when that place is safe to write, else into the managed-fonts folder.
// Every read-modify-write of the manifest is serialised by one mutex, so the
// GUI thread and the heal worker never lose each other's entries.

#include <functional>
#include <string>
#include <vector>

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

// One recorded quarantine, as the manifest keeps it.
struct QuarantineRecord {
    std::string originalPath;
    std::string quarantinedPath;
    std::string fileName;
    std::string reasonCode;
    std::string fullReason;
    std::string timestamp;  // ctime layout, local time
};

// The manifest's entries of `folder`, in the order written; empty when the
// manifest is missing or unusable (it is only read, never kept aside here).
std::vector<QuarantineRecord> readQuarantineManifest(const std::string& folder);

// True for the files of the quarantine folder that are not quarantined fonts:
// the manifest, a manifest kept aside, a move's temporary file.
bool isVaultSideFile(const std::string& fileName);

// The same path with every backslash made a forward slash: the manifest may
// hold either.
std::string vaultPathKey(std::string path);

namespace FontDoctorEngine {

// Quarantines `path` when the diagnosis finds it damaged beyond repair (a
// font FreeType still opens may be: a table past the end of the file); a
// repairable or sound font is refused. On success `quarantinedPath` is its place in the vault.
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
