#pragma once

#include "activation/ActivationServices.h"
#include "activation/TemporaryFontRecord.h"
#include "activation/TimedActivation.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The activation engine: makes font files usable by every application of the
// user's session without installing them, records them in the user's font
// registry, keeps its state in four JSON files and restores it at start-up.
//
// Every set and map holds a font under the path exactly as the caller passed
// it and under its key (normalizePathKey). The key is for look-ups only: the
// engine remembers the original path of every key, and every file, session
// table and registry call uses that path.
class FontActivator {
public:
    using DeactivationCallback = std::function<void(const std::string&)>;
    using ProgressCallback = std::function<void(int, int)>;

    // The one engine of the program, on the platform's services; the
    // composition root links it to the rest of the program (link) before
    // anything uses it.
    static FontActivator& getInstance();

    // An engine on the given services (tests build their own).
    explicit FontActivator(Kernova::ActivationServices services);
    ~FontActivator();
    FontActivator(const FontActivator&) = delete;
    FontActivator& operator=(const FontActivator&) = delete;

    // Replaces the engine's links (broadcaster, protected-font test,
    // catalogue hooks). Called before the engine is first used: the links
    // are read without a lock from every thread the engine works on. A
    // broadcaster must outlive the engine, whose teardown flushes through it.
    void link(Kernova::ActivationLinks links);

    static std::string normalizePathKey(const std::string& path);

    // --- activation and deactivation
    // `path` may be a collection face's key ("<file>#N", fontfile/FaceKey.h):
    // activating any face links the file once (every face of it becomes
    // usable to the session); each face keeps its own active state, and the
    // file is unloaded when its last active face is deactivated.
    bool activateFont(const std::string& path, std::string& error);
    bool isFontActive(const std::string& path);
    bool ensureFontLoaded(const std::string& path);
    void registerActiveFamily(const std::string& familyName);
    std::u16string fontRegistryName(const std::string& path);
    bool deactivateFont(const std::string& path, std::string& error);
    void deactivateAll();
    // Holds the font-change notifications of this engine while a batch of
    // activations runs (see FontBroadcaster::hold); every hold needs its
    // release.
    void holdBroadcasts();
    void releaseBroadcasts();

    // --- Adobe font folders
    bool isAdobeStudioFontPath(const std::string& path) const;
    bool toggleAdobeStudioFont(const std::string& path, bool enable, std::string& newPath,
                               std::string& error);
    bool activateIllustratorSessionCopy(const std::string& path, std::string& activePath,
                                        std::string& error, bool broadcast);
    bool purgeTemporarySessionCopy(const std::string& path);
    bool cleanupTemporarySessionFonts(int& removedCount);
    bool purgeAdobeTemporaryFiles(int& removedCount, std::string& error);
    std::string getAdobeFontsDir() const;
    std::string getAdobeDisabledFontsDir() const;
    void migrateLegacyDisabledFonts();
    // "kn_temp_" + stem + "_" + eight hex digits of the path key's hash + extension.
    std::string temporaryCopyName(const std::string& path) const;
    static std::string composeCopyName(const std::string& stem, const std::string& key,
                                       const std::string& extension);
    // Low 32 bits of the 64-bit FNV-1a hash of the bytes.
    static uint32_t copyNameHash(const std::string& bytes);

    // --- timed activations
    // `startedAt` (Unix seconds, 0 for now) is when the user's activation
    // began: every file of one family passes the same, so they end together.
    bool activateFontTimed(const std::string& path, const std::string& familyName,
                           const std::string& mode, uint32_t seconds, std::string& error, int64_t startedAt = 0);
    // The clock of the timed activations, Unix seconds.
    int64_t nowSeconds() const;
    void checkExpiredTimedActivations(std::vector<std::string>& expired);
    void extendTimedActivation(const std::string& path, uint32_t seconds);
    bool getTimedActivation(const std::string& path, TimedActivation& out);
    bool getTimedActivationByFamily(const std::string& familyName, TimedActivation& out);
    std::vector<TimedActivation> getTimedActivations();
    void makeTimedActivationPermanent(const std::string& path);
    void removeTimedActivation(const std::string& path);

    // --- start-up restore, start with the system, clean-session unload
    // Loads the fonts of the last session again. A set `cancel` stops the
    // restore between two fonts (the rest stay listed for the next start).
    void restoreStartupFonts(ProgressCallback progress, bool force, bool broadcast,
                             const std::atomic<bool>* cancel = nullptr);
    void unloadAllSessionFonts();
    // Writes (enable) or removes the autostart entry
    // $XDG_CONFIG_HOME/autostart/kernova.desktop; false when its folder
    // cannot be made.
    static bool registerWindowsStartupHelper(bool enable);
    static bool registerStartupEntry(bool enable, const std::string& programPath);
    static bool isStartupEntryRegistered();
    static std::string startupEntryPath();

    // --- state files
    static std::string getActiveFontsPath();
    static std::string getGdiSessionPath();
    static std::string getTempFontsPath();
    static std::string getTimedActivationsPath();
    static uint64_t getWindowsBootAnchorMs();
    // The largest gdi_session.json read (it holds four numbers).
    static constexpr std::uintmax_t kMaxSessionFileBytes = 64 * 1024;
    void saveActiveFonts();
    void saveGdiSession(uint64_t count);
    void saveTempFonts();
    void saveTimedActivations();
    void loadActiveFonts();
    void loadTempFonts();
    void loadTimedActivations();
    bool isGdiSessionValid(uint64_t expectedCount) const;
    void invalidateGdiSession();

    // --- registry sync and queries
    void syncFromUserRegistry();
    std::vector<std::string> getActiveFonts(uint64_t* timing = nullptr);
    std::unordered_set<std::string> getActiveFamilyNames();
    std::unordered_set<std::string> getActiveFileStems();
    void setDeactivationCallback(DeactivationCallback callback);

    // --- read-only views for tests and diagnostics
    std::unordered_set<std::string> activeKeysSnapshot();
    std::unordered_set<std::string> persistedPathsSnapshot();
    std::unordered_map<std::string, std::vector<std::u16string>> registryNamesSnapshot();
    std::unordered_map<std::string, TimedActivation> timedActivationsSnapshot();
    std::unordered_map<std::string, TemporaryFontRecord> temporaryFontsSnapshot();
    std::unordered_set<std::string> adoptedKeysSnapshot();

    // For tests: the clock of the timed activations (Unix seconds); empty
    // means the system clock.
    std::function<int64_t()> clockForTest;

    // For tests of the state files: replace the containers directly.
    void setPersistedPathsForTest(std::unordered_set<std::string> paths);
    void setTimedActivationsForTest(std::unordered_map<std::string, TimedActivation> timed);
    void setTemporaryFontsForTest(std::unordered_map<std::string, TemporaryFontRecord> records);

private:
    struct FaceRegistration {
        std::vector<std::u16string> names;
        std::string familyName;
    };

    FaceRegistration readRegistration(const std::string& path);
    // The engine's own work on one whole file.
    bool activateFile(const std::string& path, std::string& error);
    bool deactivateFile(const std::string& path, std::string& error);
    bool isFileActive(const std::string& path);
    // Active files with each active collection replaced by its active faces'
    // keys.
    std::vector<std::string> expandCollectionFaces(std::vector<std::string> files);
    uint32_t collectionFaceCount(const std::string& file);
    std::string originalPathLocked(const std::string& pathOrKey) const;
    void rememberOriginalLocked(const std::string& path, const std::string& key);
    bool isOurTemporaryCopy(const TemporaryFontRecord& record) const;
    bool isInsideAdobeFonts(const std::string& path) const;
    void removeTemporaryRecordFiles(const TemporaryFontRecord& record, int* removedCount);
    bool fingerprintValid(const std::string& text, uint64_t expectedCount) const;
    bool allLoadedInSession(const std::vector<std::string>& entries);
    bool isSystemFontFolderText(const std::string& key) const;
    bool isProtected(const std::string& path, const std::string& key) const;
    bool isOsManaged(const std::string& path) const;
    void unloadAllLoads(const std::string& path);
    // Shared by deactivateAll and the clean-session unload (stateMutex held):
    // removes the temporary copies and our own registry values and unloads
    // every active font except those adopted from other software.
    void unloadOwnFontsLocked();
    void requestBroadcast();

    Kernova::ActivationServices services;

    std::recursive_mutex stateMutex;
    std::unordered_set<std::string> activeKeys;
    std::unordered_set<std::string> persistedPaths;
    std::unordered_set<std::string> activeFamilies;
    std::unordered_set<std::string> activeStems;
    std::unordered_map<std::string, std::vector<std::u16string>> registryNames;
    std::unordered_map<std::string, TemporaryFontRecord> temporaryFonts;
    std::unordered_map<std::string, TimedActivation> timedActivations;
    DeactivationCallback deactivationCallback;
    // key -> the path as first passed for it; used for every file operation.
    std::unordered_map<std::string, std::string> originalPaths;
    // Paths and keys of fonts adopted from registry values that other
    // software wrote: counted as active, never unloaded by the bulk unloads.
    std::unordered_set<std::string> adoptedKeys;
    // Active file key of a collection -> its active faces. A file active
    // without an entry (restored at start-up, activated by a plain path of
    // an older build) has every face active.
    std::unordered_map<std::string, std::set<uint32_t>> collectionFaces;
};

std::u16string utf8ToWide(const std::string& text);
std::string wideToUtf8(const std::u16string& text);
