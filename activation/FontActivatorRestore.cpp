// Start-up restore, the clean-session unload and the autostart entry.
#include "activation/FontActivator.h"

#include "platform/AtomicFile.h"
#include "platform/DataPaths.h"
#include "platform/Logger.h"
#include "platform/PathKey.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

bool exists(const std::string& p)
{
    std::error_code ec;
    return !p.empty() && fs::exists(fs::symlink_status(p, ec));
}

// One argument of a Desktop Entry Exec key: quoted, with '"', '`', '$' and
// '\' escaped inside the quotes, then written as a string value (which
// escapes '\' again and spells control characters), and '%' doubled so it
// is not read as a field code.
std::string desktopExecArgument(const std::string& argument)
{
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted.push_back('\\');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    std::string value;
    for (char c : quoted) {
        switch (c) {
        case '\\': value += "\\\\"; break;
        case '\n': value += "\\n"; break;
        case '\t': value += "\\t"; break;
        case '\r': value += "\\r"; break;
        case '%': value += "%%"; break;
        default: value.push_back(c);
        }
    }
    return value;
}

std::string programPath()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

}  // namespace

bool FontActivator::allLoadedInSession(const std::vector<std::string>& entries)
{
    if (!services.sessionTable)
        return false;
    std::lock_guard lock(stateMutex);
    for (const auto& entry : entries) {
        const std::string original = originalPathLocked(entry);
        if (!exists(original) || services.sessionTable->loadCount(original) <= 0)
            return false;
    }
    return true;
}

void FontActivator::restoreStartupFonts(ProgressCallback progress, bool force, bool broadcast,
                                        const std::atomic<bool>* cancel)
{
    // The fingerprint as the previous run left it: loading the state below
    // may rewrite it (an expired timed font is deactivated and saved), and a
    // fingerprint written by this start says nothing about the fonts.
    const std::string previousFingerprint =
        Kernova::Platform::readWholeFile(getGdiSessionPath(), kMaxSessionFileBytes).value_or(std::string());

    migrateLegacyDisabledFonts();
    loadTempFonts();
    loadActiveFonts();
    loadTimedActivations();
    syncFromUserRegistry();

    std::vector<std::string> list;
    {
        std::lock_guard lock(stateMutex);
        list.assign(persistedPaths.begin(), persistedPaths.end());
        for (const auto& [mapKey, record] : timedActivations)
            list.push_back(mapKey);
    }
    const int total = static_cast<int>(list.size());
    if (list.empty()) {
        invalidateGdiSession();
        if (progress)
            progress(0, 0);
        return;
    }
    if (progress)
        progress(0, total);

    // Names are read from the files without the engine's lock.
    std::vector<std::string> originals;
    {
        std::lock_guard lock(stateMutex);
        for (const auto& entry : list) {
            rememberOriginalLocked(entry, normalizePathKey(entry));
            originals.push_back(originalPathLocked(entry));
        }
    }
    std::vector<std::u16string> fallbackNames;
    for (const auto& original : originals)
        fallbackNames.push_back(fontRegistryName(original));
    {
        std::lock_guard lock(stateMutex);
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string& entry = list[i];
            const std::string key = normalizePathKey(entry);
            activeKeys.insert(key);
            activeKeys.insert(entry);
            const std::vector<std::u16string> names{fallbackNames[i]};
            registryNames[key] = names;
            registryNames[entry] = names;
        }
    }

    // Skip loading only when the previous run's fingerprint matches this boot
    // and every listed font really is in the session table now.
    if (!force && fingerprintValid(previousFingerprint, list.size()) && allLoadedInSession(list)) {
        logInfo("FontActivator: the font session is already active from current boot session ("
                + std::to_string(total) + " fonts). Bypassing redundant session font re-linking (0 ms).");
        if (progress)
            progress(total, total);
        return;
    }

    int removed = 0;
    cleanupTemporarySessionFonts(removed);
    logInfo("Restoring " + std::to_string(total) + " persistent/timed fonts into the fontconfig font session...");

    const bool registryOpen = services.registry && services.registry->isAvailable();
    const int step = total / 10 >= 2 ? total / 10 : 1;
    std::vector<std::string> missing, failed;
    std::vector<std::pair<std::string, std::vector<std::u16string>>> loaded;
    for (int i = 1; i <= total; ++i) {
        const std::string& entry = list[i - 1];
        if (cancel && cancel->load()) {
            // Shut-down: the fonts not reached stay listed for the next start.
            logInfo("FontActivator: restore cancelled after " + std::to_string(i - 1) + " of "
                    + std::to_string(total) + " fonts.");
            for (int j = i; j <= total; ++j)
                failed.push_back(list[j - 1]);
            break;
        }
        if (progress && (i == 1 || i % step == 0 || i == total))
            progress(i, total);
        std::string original;
        {
            std::lock_guard lock(stateMutex);
            original = originalPathLocked(entry);
        }
        if (!exists(original)) {
            missing.push_back(entry);
            failed.push_back(entry);
            continue;
        }
        // Only a regular file is handed to the font readers: a FIFO would
        // block them, a device feed them without end.
        if (!Kernova::Platform::isRegularFile(original)) {
            logWarn("FontActivator: " + original + " is not a regular file; dropped from the restore.");
            missing.push_back(entry);
            failed.push_back(entry);
            continue;
        }
        const std::vector<std::u16string> names = readRegistration(original).names;
        if (registryOpen)
            for (const auto& name : names)
                services.registry->writeOwnValue(wideToUtf8(name), original);
        const int faces = services.sessionTable ? services.sessionTable->load(original) : 0;
        if (faces <= 0) {
            failed.push_back(entry);
            if (registryOpen)
                for (const auto& name : names)
                    services.registry->deleteOwnValue(wideToUtf8(name), original);
        } else {
            loaded.emplace_back(entry, names);
            std::string copyPath, copyError;
            activateIllustratorSessionCopy(entry, copyPath, copyError, false);
        }
        if (!loaded.empty() && loaded.size() % 5 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    {
        std::lock_guard lock(stateMutex);
        for (const auto& [entry, names] : loaded) {
            const std::string key = normalizePathKey(entry);
            activeKeys.insert(key);
            activeKeys.insert(entry);
            registryNames[key] = names;
            registryNames[entry] = names;
        }
        for (const auto& entry : failed) {
            activeKeys.erase(normalizePathKey(entry));
            activeKeys.erase(entry);
        }
    }
    if (!missing.empty()) {
        std::lock_guard lock(stateMutex);
        for (const auto& entry : missing) {
            persistedPaths.erase(entry);
            timedActivations.erase(entry);
        }
        saveActiveFonts();
        saveTimedActivations();
    }
    if (!loaded.empty()) {
        saveGdiSession(list.size());
        if (broadcast)
            requestBroadcast();
        logInfo("Successfully restored " + std::to_string(loaded.size())
                + " fonts to the active font session.");
    }
}

void FontActivator::unloadAllSessionFonts()
{
    // The whole unload is announced once, after the engine's lock is let go
    // (at quit the announcement is sent at once, on this thread).
    holdBroadcasts();
    struct Release {
        FontActivator& engine;
        ~Release() { engine.releaseBroadcasts(); }
    } release{*this};
    std::lock_guard lock(stateMutex);
    unloadOwnFontsLocked();
    invalidateGdiSession();
    requestBroadcast();
}

std::string FontActivator::startupEntryPath()
{
    // configDirectory() is $XDG_CONFIG_HOME/Kernova.
    return (Kernova::Platform::configDirectory().parent_path() / "autostart" / "kernova.desktop").string();
}

bool FontActivator::registerWindowsStartupHelper(bool enable)
{
    return registerStartupEntry(enable, programPath());
}

bool FontActivator::registerStartupEntry(bool enable, const std::string& program)
{
    const fs::path entry = startupEntryPath();
    std::error_code ec;
    fs::create_directories(entry.parent_path(), ec);
    if (!fs::is_directory(entry.parent_path(), ec))
        return false;
    if (!enable) {
        fs::remove(entry, ec);
        return true;
    }
    if (program.empty())
        return true;
    const std::string text = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Kernova\n"
                             "Exec=" + desktopExecArgument(program) + " --startup\n"
                             "X-GNOME-Autostart-enabled=true\n";
    Kernova::Platform::writeFileAtomically(entry, text);
    return true;
}

bool FontActivator::isStartupEntryRegistered()
{
    std::error_code ec;
    return fs::is_regular_file(startupEntryPath(), ec);
}
