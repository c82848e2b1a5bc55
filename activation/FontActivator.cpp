/*
 * Activates and deactivates font files: it loads them into the session table, records them in the
 * user font registry and keeps the sets that say what is active. Activation goes from refusal
 * checks through loading and registry values to the shared sets; deactivation removes these again
 * and then rereads the registry. The sets are guarded by stateMutex, which one thread may take
 * twice, so it has to be recursive. Functions whose names end in Locked expect the caller to hold
 * it. A font can appear under two spellings, the path as given and its normalized key, so lookups
 * and removals try both.
 */
#include "activation/FontActivator.h"

#include "activation/FontBroadcaster.h"
#include "platform/AsciiText.h"
#include "platform/Logger.h"
#include "platform/PathKey.h"

#include <QString>

#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

const char* const kSystemFontRefusal =
    "System fonts are already managed by the system and cannot be activated.";
const char* const kSystemFontProtected = "System fonts are protected and cannot be deactivated.";
const char* const kLoadFailed = "Failed to activate font: the font could not be loaded.";

using Kernova::Text::lowerAscii;

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// "/f/Arial-Bold.TTF" gives "arial-bold". A path that cannot be converted gives an empty stem,
// which callers leave out of activeStems.
std::string lowerStem(const std::string& path)
{
    try {
        return lowerAscii(fs::path(path).stem().string());
    } catch (...) {
        return {};
    }
}

// symlink_status does not follow a link, so a link whose target has gone still counts as an entry.
bool entryExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

std::u16string utf8ToWide(const std::string& text)
{
    if (text.empty())
        return {};
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toStdU16String();
}

std::string wideToUtf8(const std::u16string& text)
{
    if (text.empty())
        return {};
    return QString::fromStdU16String(text).toStdString();
}

FontActivator::FontActivator(Kernova::ActivationServices s) : services(std::move(s)) {}

FontActivator::~FontActivator()
{
    // Runs at process exit, after the program has said its last word: only
    // temporary copies that really exist need cleaning up, and only a
    // pending change is handed to the broadcaster, which no longer announces
    // it once the application object has gone.
    bool haveTemporaryFonts = false;
    {
        // The lock covers only this look at the map; the clean-up below starts after it is
        // released.
        std::lock_guard lock(stateMutex);
        haveTemporaryFonts = !temporaryFonts.empty();
    }
    if (haveTemporaryFonts) {
        // An exception that left a destructor would terminate the program, so failures end in the
        // log.
        try {
            int removed = 0;
            cleanupTemporarySessionFonts(removed);
        } catch (const std::exception& e) {
            logError(std::string("FontActivator: Temporary fonts were not cleaned up at exit: ") + e.what());
        } catch (...) {
            logError("FontActivator: Temporary fonts were not cleaned up at exit");
        }
    }
    if (services.broadcaster)
        services.broadcaster->forceFlush();
}

std::string FontActivator::normalizePathKey(const std::string& path)
{
    // Forward slashes and no trailing separator; letter case is kept because
    // this file system tells "A.ttf" and "a.ttf" apart.
    return Kernova::Platform::pathKey(path);
}

// Returns the spelling first recorded for this file, or the argument itself when the file is
// unknown, so the result can be used without a check.
std::string FontActivator::originalPathLocked(const std::string& pathOrKey) const
{
    const auto it = originalPaths.find(normalizePathKey(pathOrKey));
    return it == originalPaths.end() ? pathOrKey : it->second;
}

// emplace keeps an existing entry: the first spelling recorded for a key stays, and later loads,
// unloads and registry deletions go on using that same text.
void FontActivator::rememberOriginalLocked(const std::string& path, const std::string& key)
{
    if (!key.empty())
        originalPaths.emplace(key, path);
}

bool FontActivator::isSystemFontFolderText(const std::string& key) const
{
    // A Windows font folder (on a mounted Windows partition, say) is
    // Windows' own, whatever separators the path uses.
    const std::string lower = lowerAscii(key);
    // The test looks for the text anywhere in the path: "/mnt/c/Windows/Fonts/arial.ttf" matches
    // after lowering.
    return contains(lower, "windows\\fonts") || contains(lower, "windows/fonts");
}

bool FontActivator::isProtected(const std::string& path, const std::string& key) const
{
    if (!services.isProtectedFile)
        return false;
    // A match under either spelling is enough to protect the file.
    return services.isProtectedFile(path) || services.isProtectedFile(key);
}

bool FontActivator::isOsManaged(const std::string& path) const
{
    return services.isOsManagedPath && services.isOsManagedPath(path);
}

void FontActivator::holdBroadcasts()
{
    if (services.broadcaster)
        services.broadcaster->hold();
}

void FontActivator::releaseBroadcasts()
{
    if (services.broadcaster)
        services.broadcaster->release();
}

void FontActivator::requestBroadcast()
{
    if (services.broadcaster)
        services.broadcaster->requestBroadcast();
}

void FontActivator::unloadAllLoads(const std::string& path)
{
    if (!services.sessionTable || path.empty())
        return;
    // Each unload drops one load, however many activation, re-activation
    // and ensureFontLoaded added.
    for (int guard = 0; guard < 100000 && services.sessionTable->unload(path); ++guard) {
    }
}

// Collects one registry name per face, so a collection with three face offsets gives three names,
// and takes the first family name that is not empty. With no reader or no regular file the result
// is empty. It opens the file, so callers run it without holding stateMutex.
FontActivator::FaceRegistration FontActivator::readRegistration(const std::string& path)
{
    FaceRegistration result;
    if (!services.faces || !Kernova::Platform::isRegularFile(path))
        return result;
    if (services.faces->flavor(path) == Kernova::SfntCollection) {
        const Kernova::TtcHeader header = services.faces->collectionOffsets(path);
        for (uint32_t offset : header.offsets) {
            const Kernova::FontFaceNames names = services.faces->faceNames(path, offset);
            result.names.push_back(services.faces->registryName(names));
            if (result.familyName.empty() && !names.familyName.empty())
                result.familyName = wideToUtf8(names.familyName);
        }
        if (!result.names.empty())
            return result;
    }
    // Single fonts are read at offset 0, and so is a collection that reported no face offsets.
    const Kernova::FontFaceNames names = services.faces->faceNames(path, 0);
    result.names.push_back(services.faces->registryName(names));
    result.familyName = wideToUtf8(names.familyName);
    return result;
}

// Refusals come before any change. A font that is already active is only loaded again; a new one
// is loaded first and enters the registry and the sets only when that worked, so a failed load
// leaves neither behind.
bool FontActivator::activateFile(const std::string& path, std::string& error)
{
    const std::string key = normalizePathKey(path);
    // Set when the font is active already and only needs loading again.
    std::string reloadPath;
    {
        std::lock_guard lock(stateMutex);
        if (isSystemFontFolderText(key) || isOsManaged(path)) {
            error = kSystemFontRefusal;
            return false;
        }
        if (isProtected(path, key)) {
            error = kSystemFontRefusal;
            return false;
        }
        // An Adobe font is switched on by the toggle, which reports a new path. That path's key is
        // what gets recorded, and the session table and registry steps below are skipped.
        if (isAdobeStudioFontPath(path) || isAdobeStudioFontPath(key)) {
            std::string newPath;
            const bool ok = toggleAdobeStudioFont(path, true, newPath, error);
            if (ok) {
                const std::string newKey = normalizePathKey(newPath);
                rememberOriginalLocked(newPath, newKey);
                activeKeys.insert(newKey);
                persistedPaths.insert(newKey);
                saveActiveFonts();
            }
            return ok;
        }
        // A font counts as active under either spelling. The recorded original is chosen for
        // loading so that the extra load falls on the same path that deactivation will unload.
        if (activeKeys.count(key) || activeKeys.count(path))
            reloadPath = originalPathLocked(path);
    }

    // The font file is opened and read without the engine's lock, so a slow
    // or hostile file never holds up other activations or the GUI's queries.
    if (!reloadPath.empty()) {
        // Loading again must really load: a file that has gone or broken
        // since is reported, not passed off as active.
        if (!services.sessionTable || services.sessionTable->load(reloadPath) <= 0) {
            error = kLoadFailed;
            return false;
        }
        std::lock_guard lock(stateMutex);
        std::string copyPath, copyError;
        // The copy reports into its own strings, which are not read afterwards: a copy that cannot
        // be made does not turn a successful activation into a failure.
        activateIllustratorSessionCopy(path, copyPath, copyError, false);
        return true;
    }

    // A missing file gets a message of its own. A directory passes this test and is turned down by
    // the next one.
    if (!entryExists(path)) {
        error = "Font file does not exist on disk: " + path;
        return false;
    }
    // A relative path would be resolved against whatever folder the program
    // happens to run in; a FIFO or device would block the readers below.
    if (!fs::path(path).is_absolute() || !Kernova::Platform::isRegularFile(path)) {
        logWarn("FontActivator: not an absolute path of a regular file: " + path);
        error = kLoadFailed;
        return false;
    }
    if (!services.sessionTable || services.sessionTable->load(path) <= 0) {
        error = kLoadFailed;
        return false;
    }

    const FaceRegistration registration = readRegistration(path);
    if (services.registry && services.registry->isAvailable()) {
        // A collection writes one value per face, all pointing at the same file. A name held by
        // other software is only logged, and the font stays active for this session through the
        // load above.
        for (const auto& name : registration.names) {
            if (!services.registry->writeOwnValue(wideToUtf8(name), path))
                logWarn("FontActivator: registry value \"" + wideToUtf8(name)
                        + "\" belongs to other software; not written for " + path);
        }
    }

    // The lock is taken again only now, after the file and registry work, so other threads see the
    // font as active once both are done.
    std::lock_guard lock(stateMutex);
    rememberOriginalLocked(path, key);
    // Key and path are both entered so that a query with either spelling finds the font; when they
    // are equal the sets hold one entry.
    activeKeys.insert(key);
    activeKeys.insert(path);
    registryNames[key] = registration.names;
    registryNames[path] = registration.names;
    // Only the path as given goes here, whereas Adobe fonts enter by key. Removal therefore
    // compares normalized forms.
    persistedPaths.insert(path);

    const std::string stem = lowerStem(path);
    if (!stem.empty())
        activeStems.insert(stem);
    if (!registration.familyName.empty())
        activeFamilies.insert(lowerAscii(registration.familyName));

    saveActiveFonts();

    std::string copyPath, copyError;
    activateIllustratorSessionCopy(path, copyPath, copyError, false);

    requestBroadcast();
    return true;
}

bool FontActivator::isFileActive(const std::string& path)
{
    std::lock_guard lock(stateMutex);
    return activeKeys.count(normalizePathKey(path)) || activeKeys.count(path);
}

// Adds a load without marking the font active or writing a registry value. The existence test uses
// the given path, while the load uses the recorded original, so that deactivateFile() can later
// drop it with the others.
bool FontActivator::ensureFontLoaded(const std::string& path)
{
    std::string original;
    {
        std::lock_guard lock(stateMutex);
        original = originalPathLocked(path);
    }
    if (!entryExists(path) || !services.sessionTable)
        return false;
    return services.sessionTable->load(original) > 0;
}

void FontActivator::registerActiveFamily(const std::string& familyName)
{
    if (familyName.empty())
        return;
    std::lock_guard lock(stateMutex);
    // This lasts until the next syncFromUserRegistry(), which clears the families and rebuilds
    // them from registry values.
    activeFamilies.insert(lowerAscii(familyName));
}

// Tries the names inside the file first, then the file name: an unreadable "/f/Foo.otf" gives "Foo
// (OpenType)", other extensions give "Foo (TrueType)". The last resort is a fixed prefix with the
// path. The throws only lead to the next attempt.
std::u16string FontActivator::fontRegistryName(const std::string& path)
{
    try {
        if (!services.faces)
            throw std::runtime_error("no face reader");
        if (!Kernova::Platform::isRegularFile(path))
            throw std::runtime_error("not a regular file");
        return services.faces->registryName(services.faces->faceNames(path, 0));
    } catch (...) {
    }
    try {
        const fs::path p(path);
        const bool otf = lowerAscii(p.extension().string()) == ".otf";
        return utf8ToWide(p.stem().string() + (otf ? " (OpenType)" : " (TrueType)"));
    } catch (...) {
    }
    return utf8ToWide("KernovaFont_" + path);
}

// Works in two phases: what needs the font file is read first without the lock, then the registry
// values, loads and sets are removed under it. Refusals leave the font as it was.
bool FontActivator::deactivateFile(const std::string& path, std::string& error)
{
    logInfo("FontActivator: Deactivating font: " + path);
    const std::string key = normalizePathKey(path);

    // The names the file itself gives are read before the engine's lock is
    // taken (they are needed only when no registry names were recorded).
    std::string original;
    bool namesKnown = false;
    {
        std::lock_guard lock(stateMutex);
        original = originalPathLocked(path);
        // An entry with an empty name list does not count as known, since it would give no
        // registry value to delete.
        for (const std::string& k : {key, path})
            if (const auto it = registryNames.find(k); it != registryNames.end() && !it->second.empty())
                namesKnown = true;
    }
    std::vector<std::u16string> namesFromFile;
    if (!namesKnown)
        namesFromFile = readRegistration(original).names;
    // Worked out here because it may open the file, which should not happen under the lock.
    const std::u16string fallbackName = fontRegistryName(original);

    std::lock_guard lock(stateMutex);

    if (isProtected(path, key)) {
        error = kSystemFontProtected;
        return false;
    }
    // A path in a system font folder is refused unless its key contains ".lnk"; the same exception
    // is used when the registry is read and when active fonts are listed.
    if ((isSystemFontFolderText(key) || isOsManaged(path)) && !contains(lowerAscii(key), ".lnk")) {
        error = kSystemFontProtected;
        return false;
    }

    purgeTemporarySessionCopy(key);
    if (path != key)
        purgeTemporarySessionCopy(path);

    // This branch returns before the registry and unload steps, as activation of an Adobe font
    // skipped them too.
    if (isAdobeStudioFontPath(path) || isAdobeStudioFontPath(key)) {
        std::string newPath;
        toggleAdobeStudioFont(path, false, newPath, error);
        activeKeys.erase(key);
        activeKeys.erase(path);
        persistedPaths.erase(key);
        persistedPaths.erase(path);
        saveActiveFonts();
        return true;
    }

    // Looked up again because the lock was released in between and another thread may have
    // recorded this file meanwhile.
    original = originalPathLocked(path);
    const std::string stem = lowerStem(path);

    std::vector<std::u16string> names;
    if (const auto it = registryNames.find(key); it != registryNames.end())
        names = it->second;
    if (names.empty())
        if (const auto it = registryNames.find(path); it != registryNames.end())
            names = it->second;
    // The names are taken out before the final sync, which appends to these lists; an entry left
    // here would outlive the registry values it names.
    registryNames.erase(key);
    registryNames.erase(path);
    // A font with no recorded names may still have values from an earlier run, so the names in the
    // file and the one derived by fontRegistryName() are tried instead.
    if (names.empty()) {
        names = namesFromFile;
        names.push_back(fallbackName);
    }

    if (services.registry && services.registry->isAvailable()) {
        auto& registry = *services.registry;
        // Only values this program wrote for exactly this file are removed;
        // another file of the same name, or a value written by other
        // software, stays.
        for (const auto& name : names)
            if (!name.empty())
                registry.deleteOwnValue(wideToUtf8(name), original);
        registry.deleteOwnValue(wideToUtf8(fallbackName), original);

        // Catches values for this file whose names differ from those tried above. Matches are
        // collected first and deleted after the walk, because deleting during it could shift the
        // indexes that enumValue() counts by.
        std::vector<Kernova::Platform::RegistryValue> matches;
        Kernova::Platform::RegistryValue value;
        for (std::size_t i = 0; registry.enumValue(i, value); ++i) {
            if (!value.ours || value.data.empty())
                continue;
            if (normalizePathKey(value.data) == key || value.data == path) {
                matches.push_back(value);
                // A value may spell the path differently, so loads made under that spelling are
                // dropped as well.
                unloadAllLoads(value.data);
            }
        }
        for (const auto& match : matches)
            registry.deleteOwnValue(match.name, match.data);
    }

    unloadAllLoads(original);
    if (path != original)
        unloadAllLoads(path);

    if (services.clearSystemFlags) {
        services.clearSystemFlags(path);
        if (key != path)
            services.clearSystemFlags(key);
    }

    activeKeys.erase(key);
    activeKeys.erase(path);
    // Another active font in a different folder may share this stem; the sync below puts it back
    // if the registry lists that font.
    if (!stem.empty())
        activeStems.erase(stem);

    // Entries may be paths or keys, so each is normalized before the comparison. erase() returns
    // the next iterator, which keeps the loop valid after a removal.
    for (auto it = persistedPaths.begin(); it != persistedPaths.end();)
        it = (normalizePathKey(*it) == key || *it == path) ? persistedPaths.erase(it) : std::next(it);
    for (auto it = timedActivations.begin(); it != timedActivations.end();)
        it = (normalizePathKey(it->first) == key || it->first == path) ? timedActivations.erase(it)
                                                                       : std::next(it);

    saveActiveFonts();
    saveTimedActivations();
    // This locks stateMutex again on the same thread, which works only with a recursive mutex. It
    // has to follow the registry deletions, or the font would be taken up as active again.
    syncFromUserRegistry();
    requestBroadcast();

    // The callback runs with stateMutex held, so it must not wait for another thread that needs
    // the engine.
    if (deactivationCallback)
        deactivationCallback(path);
    return true;
}

// Needs persistedPaths and timedActivations still filled, since they decide which registry values
// are the program's own; deactivateAll() clears them only afterwards. Adopted fonts keep their
// names, active keys and loads.
void FontActivator::unloadOwnFontsLocked()
{
    int removed = 0;
    cleanupTemporarySessionFonts(removed);

    if (services.registry && services.registry->isAvailable()) {
        std::unordered_set<std::string> ownKeys;
        // Persisted and timed fonts are both included, and their spellings are normalized so that
        // they can be compared with the keys of registryNames.
        for (const auto& p : persistedPaths)
            ownKeys.insert(normalizePathKey(p));
        for (const auto& [timedKey, record] : timedActivations)
            ownKeys.insert(normalizePathKey(timedKey));
        for (const auto& [mapKey, names] : registryNames) {
            if (!ownKeys.count(normalizePathKey(mapKey)))
                continue;
            // A registry value is deleted by name and file together, so the recorded original is
            // needed rather than the normalized key.
            const std::string original = originalPathLocked(mapKey);
            for (const auto& name : names)
                services.registry->deleteOwnValue(wideToUtf8(name), original);
        }
    }
    // Fonts adopted from other software's registry values are not ours to
    // unload: they stay as they are.
    for (auto it = registryNames.begin(); it != registryNames.end();)
        it = adoptedKeys.count(it->first) ? std::next(it) : registryNames.erase(it);
    for (auto it = activeKeys.begin(); it != activeKeys.end();) {
        if (adoptedKeys.count(*it)) {
            ++it;
            continue;
        }
        // Key and path of one font usually lead to the same original; the first pass drops its
        // loads and the second finds none left.
        unloadAllLoads(originalPathLocked(*it));
        it = activeKeys.erase(it);
    }
}

void FontActivator::deactivateAll()
{
    std::lock_guard lock(stateMutex);
    unloadOwnFontsLocked();
    persistedPaths.clear();
    timedActivations.clear();

    saveActiveFonts();
    saveTimedActivations();
    invalidateGdiSession();
    requestBroadcast();

    if (deactivationCallback)
        deactivationCallback(std::string());
}

// Rebuilds families, stems and adopted keys from the registry and adds the files found to
// activeKeys. It does not remove active keys that the registry no longer lists; deactivation does
// that itself.
void FontActivator::syncFromUserRegistry()
{
    std::lock_guard lock(stateMutex);
    activeFamilies.clear();
    activeStems.clear();
    // Without a registry, families and stems stay empty, while active and adopted keys are left as
    // they were.
    if (!services.registry || !services.registry->isAvailable())
        return;
    adoptedKeys.clear();

    int synced = 0;
    Kernova::Platform::RegistryValue value;
    for (std::size_t i = 0; services.registry->enumValue(i, value); ++i) {
        const std::string& entry = value.data;
        if (entry.empty())
            continue;
        const std::string key = normalizePathKey(entry);
        if (isProtected(entry, key))
            continue;
        // A bare file name such as "arial.ttf" has no folder and cannot be tied to a particular
        // file, so it is passed over.
        if (key.find('/') == std::string::npos && key.find('\\') == std::string::npos)
            continue;
        if ((isSystemFontFolderText(key) || isOsManaged(entry)) && !contains(lowerAscii(key), ".lnk"))
            continue;
        // A value can outlast its file; such a leftover must not be shown as active.
        if (!entryExists(entry))
            continue;

        rememberOriginalLocked(entry, key);
        activeKeys.insert(key);
        activeKeys.insert(entry);
        // Marked under both spellings, because unloadOwnFontsLocked() checks each entry of
        // activeKeys and registryNames separately.
        if (!value.ours) {
            adoptedKeys.insert(key);
            adoptedKeys.insert(entry);
        }
        const std::u16string name = utf8ToWide(value.name);
        // Appended, not assigned: a collection has several values with the same file, and each
        // name is needed to delete its value later.
        registryNames[key].push_back(name);
        registryNames[entry].push_back(name);

        // Family: the value name without trailing blanks and without its
        // " (TrueType)"-style suffix, reduced to ASCII.
        std::u16string trimmed = name;
        while (!trimmed.empty()
               && (trimmed.back() == u'\n' || trimmed.back() == u'\r' || trimmed.back() == u' '
                   || trimmed.back() == u'\t'))
            trimmed.pop_back();
        std::string family;
        for (char16_t unit : trimmed)
            family.push_back(static_cast<char>(unit & 0x7F));
        // The first " (" ends the family: "Open Sans Bold (TrueType)" becomes "open sans bold"
        // after lowering. Style words stay in.
        if (family.size() >= 2)
            if (const auto cut = family.find(" ("); cut != std::string::npos)
                family.erase(cut);
        family = lowerAscii(family);
        if (!family.empty())
            activeFamilies.insert(family);

        const std::string stem = lowerStem(entry);
        if (!stem.empty())
            activeStems.insert(stem);
        // Counts registry values, not files, so a collection with three values adds 3. The total
        // logged below counts spellings and can exceed the number of fonts.
        ++synced;
    }
    logInfo("FontActivator: Synced " + std::to_string(synced)
            + " active fonts from the user font registry (fontconfig link folder). Total active: "
            + std::to_string(activeKeys.size()));
}

// Lists each active font once, without protected and system fonts. If given, timing must have room
// for two values in milliseconds: the wait for the lock, then the gathering of the list.
std::vector<std::string> FontActivator::getActiveFonts(uint64_t* timing)
{
    using Clock = std::chrono::steady_clock;
    const auto first = Clock::now();
    std::lock_guard lock(stateMutex);
    const auto second = Clock::now();

    std::vector<std::string> result;
    std::unordered_set<std::string> seen;
    // Duplicates are recognised by key, but the entry is returned in the spelling it came with.
    auto consider = [&](const std::string& entry) {
        const std::string key = normalizePathKey(entry);
        if (key.empty() || seen.count(key) || isProtected(entry, key))
            return;
        if ((isSystemFontFolderText(key) || isOsManaged(entry)) && !contains(lowerAscii(key), ".lnk"))
            return;
        seen.insert(key);
        result.push_back(entry);
    };
    // Persisted paths go first so that the spelling the font was activated with wins over its key
    // from activeKeys.
    for (const auto& p : persistedPaths)
        consider(p);
    for (const auto& k : activeKeys)
        consider(k);

    const auto third = Clock::now();
    if (timing) {
        timing[0] = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(second - first).count());
        timing[1] = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(third - second).count());
    }
    // A collection's active faces are listed by their keys.
    return expandCollectionFaces(std::move(result));
}

std::unordered_set<std::string> FontActivator::getActiveFamilyNames()
{
    std::lock_guard lock(stateMutex);
    return activeFamilies;
}

std::unordered_set<std::string> FontActivator::getActiveFileStems()
{
    std::lock_guard lock(stateMutex);
    return activeStems;
}

void FontActivator::setDeactivationCallback(DeactivationCallback callback)
{
    std::lock_guard lock(stateMutex);
    // Replaced under the same lock that is held when it is called, so a swap cannot fall into the
    // middle of a call.
    deactivationCallback = std::move(callback);
}

// Returns a copy, so the caller can go through it without the lock. Two snapshots taken one after
// the other may show different moments.
std::unordered_set<std::string> FontActivator::activeKeysSnapshot()
{
    std::lock_guard lock(stateMutex);
    return activeKeys;
}

std::unordered_set<std::string> FontActivator::persistedPathsSnapshot()
{
    std::lock_guard lock(stateMutex);
    return persistedPaths;
}

std::unordered_map<std::string, std::vector<std::u16string>> FontActivator::registryNamesSnapshot()
{
    std::lock_guard lock(stateMutex);
    return registryNames;
}

std::unordered_map<std::string, TimedActivation> FontActivator::timedActivationsSnapshot()
{
    std::lock_guard lock(stateMutex);
    return timedActivations;
}

std::unordered_set<std::string> FontActivator::adoptedKeysSnapshot()
{
    std::lock_guard lock(stateMutex);
    return adoptedKeys;
}

std::unordered_map<std::string, TemporaryFontRecord> FontActivator::temporaryFontsSnapshot()
{
    std::lock_guard lock(stateMutex);
    return temporaryFonts;
}

void FontActivator::setPersistedPathsForTest(std::unordered_set<std::string> paths)
{
    // Replaces the set in memory only; nothing is saved, and activeKeys does not change with it.
    std::lock_guard lock(stateMutex);
    persistedPaths = std::move(paths);
}

void FontActivator::setTimedActivationsForTest(std::unordered_map<std::string, TimedActivation> timed)
{
    std::lock_guard lock(stateMutex);
    timedActivations = std::move(timed);
}

void FontActivator::setTemporaryFontsForTest(std::unordered_map<std::string, TemporaryFontRecord> records)
{
    std::lock_guard lock(stateMutex);
    // These records also decide whether the destructor runs its clean-up of temporary fonts.
    temporaryFonts = std::move(records);
}
