#pragma once

// Discovery of font files on disk: the system's and the user's installed
// fonts, Adobe's font folders and any one folder. Each call gathers candidate
// files, parses them on a short-lived team of threads (files unchanged since
// they were catalogued come from the cache instead), writes the new records to
// the catalogue in one batch and returns every record found.

#include "fontfile/FontInfo.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Kernova {

class SkippedFiles;

class FontCache;

// One candidate file.
struct DiscoveredFontFile {
    std::string path;           // as the folder listing gave it
    int64_t lastWriteTime = 0;  // stored unit (FileStamp.h); 0 when unreadable
    uint64_t fileSize = 0;      // 0 when unreadable
};

// (candidates finished, candidates in all, path just finished). Called on the
// parse threads, concurrently.
using DiscoveryProgressCallback = std::function<void(uint64_t done, uint64_t total, const std::string& path)>;

// What discovery reaches outside itself. The program installs its own with
// setDiscoveryServices at start-up; until then platformDefaults() is used.
struct DiscoveryServices {
    // The catalogue's cache: files it holds unchanged are not read again,
    // and what is read is stored through it. Null (before the catalogue is
    // open): every file is read and nothing is stored.
    FontCache* cache = nullptr;

    // The folders the operating system installs fonts into, walked
    // recursively; their fonts are system fonts that may be protected.
    std::vector<std::string> systemFontFolders;
    // The user's own installed-font folders (~/.local/share/fonts, ~/.fonts).
    std::vector<std::string> userFontFolders;
    // Also take fontconfig's cached file list of those folders.
    bool useFontconfigFileList = true;
    // The folder of links through which this program activates fonts; it is
    // never catalogued, wherever it lies.
    std::string managedLinkFolder;
    // The folder holding Adobe's "Fonts", "DisabledFonts" and "CoreSync";
    // empty leaves the Adobe scan inert.
    std::filesystem::path adobeRoot;

    // Whether the activation engine holds the file active; empty: false.
    std::function<bool(const std::string& path)> isFontActive;
    // The program's own storage folders (vaults, quarantine); empty: none.
    std::function<bool(const std::string& path)> isInternalStoragePath;
    // The protected-system-font test; empty: nothing is protected.
    std::function<bool(const std::string& family, const std::string& path)> isProtected;

    // Threads the machine reports; 0 asks std::thread.
    unsigned hardwareThreads = 0;

    // Told, on the discovery's thread, after each part of a system
    // discovery is stored: the number of records stored so far, and whether
    // that part was the last (every file read, nothing cancelled). With it
    // set, the system discovery parses and stores its files in parts that
    // grow from kFirstStoredPart files, in file-name order, so that the
    // catalogue can show its first fonts long before the last file is read;
    // without it, everything is stored at the end in one batch (and a
    // cancelled discovery stores nothing).
    std::function<void(std::size_t storedSoFar, bool finished)> onPartStored;

    static DiscoveryServices platformDefaults();
};

// The first part of a system discovery stored on its own (see
// DiscoveryServices::onPartStored); each later part is twice the one
// before, up to kLargestStoredPart files.
inline constexpr std::size_t kFirstStoredPart = 128;
inline constexpr std::size_t kLargestStoredPart = 4096;

void setDiscoveryServices(DiscoveryServices services);
DiscoveryServices discoveryServices();

// The font-file test shared by every discovery: the extensions .ttf .otf .ttc
// .dfont .woff .woff2 in any letter case; Name.ttf.disabled (and .otf, .woff,
// .woff2, not .ttc or .dfont); and, inside Adobe's CoreSync or livetype
// folders, any file of at least 16 bytes with an sfnt signature. Files named
// "._x" (resource forks copied from a Mac) never count.
bool isDiscoverableFontFile(std::string_view path);
bool isDiscoverableFontFile(const std::u16string& path);

// The cancel flag is the caller's and is never cleared here: once set, every
// running and later call returns what it has at once and writes nothing.
std::vector<FontInfo> discoverSystemFonts(std::atomic<bool>* cancel, DiscoveryProgressCallback progress,
                                          bool forceReparse);
std::vector<FontInfo> discoverSystemFonts(std::atomic<bool>* cancel, DiscoveryProgressCallback progress,
                                          bool forceReparse, const DiscoveryServices& services);

std::vector<FontInfo> scanAdobeFonts(std::atomic<bool>* cancel, DiscoveryProgressCallback progress,
                                     bool forceReparse);
std::vector<FontInfo> scanAdobeFonts(std::atomic<bool>* cancel, DiscoveryProgressCallback progress,
                                     bool forceReparse, const DiscoveryServices& services);

std::vector<FontInfo> scanDirectoryForFonts(std::atomic<bool>* cancel, const std::string& folder, bool recursive,
                                            DiscoveryProgressCallback progress, bool forceReparse);
std::vector<FontInfo> scanDirectoryForFonts(std::atomic<bool>* cancel, const std::string& folder, bool recursive,
                                            DiscoveryProgressCallback progress, bool forceReparse,
                                            const DiscoveryServices& services);
// The same, counting in `skipped` (may be null) the font files found that
// could not be catalogued, with their reasons.
std::vector<FontInfo> scanDirectoryForFonts(std::atomic<bool>* cancel, const std::string& folder, bool recursive,
                                            DiscoveryProgressCallback progress, bool forceReparse,
                                            const DiscoveryServices& services, SkippedFiles* skipped);

}  // namespace Kernova
