/*
 * Moves fonts judged beyond repair into a quarantine folder and back, with a JSON array beside
 * them recording where each came from. Quarantining checks the reason code and a fresh diagnosis,
 * unloads the font, moves it and then appends an entry; restoring finds the entry, picks a target,
 * moves the file and then drops the entry. Since the file moves before entries change, a failed
 * move adds or drops none. One process-wide mutex covers manifest access, and the helpers ending
 * in Locked expect the caller to hold it.
 */
#include "doctor/QuarantineVault.h"

#include "activation/FontActivator.h"
#include "doctor/FileMoves.h"
#include "doctor/FontDoctorEngine.h"
#include "platform/AsciiText.h"
#include "platform/AtomicFile.h"
#include "platform/Logger.h"

#include <nlohmann/json.hpp>

#include <array>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>

#include <sys/stat.h>

namespace Kernova {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Bounds the retries when chosen vault names keep turning out to be taken by the time of the move.
constexpr int kMaxNameAttempts = 1000;

// One mutex serves every folder. It is not recursive, so code already holding it must not call
// readQuarantineManifest.
std::mutex& manifestMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Codes that refuse a quarantine outright, before the file is even diagnosed.
bool isRefusedCode(const std::string& code)
{
    return code == "ERR_CHECKSUM_MISMATCH" || code == "OK" || code == "WEB_FONT" || code == "ERR_FILE_UNREACHABLE";
}

// The C library's ctime layout with English names, whatever the locale.
std::string ctimeStamp()
{
    static constexpr std::array<const char*, 7> days = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    // The modulo keeps both indexes inside their tables. Weekday 3, month 11, day 25 and year 124
    // at 09:05:00 give "Wed Dec 25 09:05:00 2024".
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d", days[std::size_t(local.tm_wday) % 7],
                  months[std::size_t(local.tm_mon) % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  local.tm_year + 1900);
    return text;
}

// Used to build comparison keys only; files are opened and moved by their unchanged paths.
std::string slashes(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// The manifest's array (manifest mutex held). A file that is there but is not
// an array of objects is kept aside and an empty array returned; `valid`
// tells whether the file held a usable array.
json readManifestLocked(const fs::path& file, bool& valid)
{
    // Stays false for a missing, unreadable or malformed manifest alike. Quarantine then starts a
    // fresh array, while restore skips its lookup.
    valid = false;
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0)
        return json::array();
    const std::optional<std::string> bytes = Platform::readWholeFile(file);
    if (!bytes)
        return json::array();  // refused files were moved aside by the reader
    // With exceptions turned off, bad JSON comes back as a discarded value instead of throwing.
    json parsed = json::parse(*bytes, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array()) {
        Platform::keepFileAside(file, parsed.is_discarded() ? "not valid JSON" : "not a JSON array");
        return json::array();
    }
    // Only the outer array has been checked. Elements may be of any kind, so restore tests
    // is_object before reading members.
    valid = true;
    return parsed;
}

bool writeManifestLocked(const fs::path& file, const json& manifest)
{
    // File names need not be valid UTF-8, and the default error handler would throw on them; this
    // one writes replacement characters.
    const std::string text = manifest.dump(2, ' ', false, json::error_handler_t::replace);
    if (!Platform::writeFileAtomically(file, text)) {
        logError("quarantineFontFile: Could not write the manifest " + file.string());
        return false;
    }
    return true;
}

// An absent or non-string member reads as empty, so a damaged entry cannot make get throw.
std::string memberText(const json& entry, const char* key)
{
    const auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool hasFontExtension(const fs::path& path)
{
    // Only the last extension counts, in any case: "A.TTF" passes, "a.ttf.bak" does not.
    const std::string ext = Text::lowerAscii(path.extension().string());
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".otc" || ext == ".woff" || ext == ".woff2";
}

// The recorded origin, when a restore may write it: absolute, without "..",
// a font file named as the manifest says, and allowed by the services.
bool safeOrigin(const std::string& originalPath, const std::string& fileName, const QuarantineServices& services)
{
    const fs::path path(originalPath);
    if (originalPath.empty() || !path.is_absolute())
        return false;
    // Whole path components are compared, so "/fonts/../a.ttf" is refused while "/fonts/a..b.ttf"
    // passes.
    for (const auto& part : path)
        if (part == "..")
            return false;
    if (!hasFontExtension(path) || path.filename().string() != fileName)
        return false;
    // An unset callback refuses every origin, which sends restores to the managed-fonts folder.
    return services.restoreTargetAllowed && services.restoreTargetAllowed(originalPath);
}

}  // namespace

std::vector<QuarantineRecord> readQuarantineManifest(const std::string& folder)
{
    std::vector<QuarantineRecord> records;
    if (folder.empty())
        return records;
    const fs::path file = fs::path(folder) / kQuarantineManifestName;
    std::lock_guard lock(manifestMutex());
    const Platform::FileContent content = Platform::readRegularFile(file, Platform::kMaxStateFileBytes);
    if (content.status != Platform::ReadStatus::Ok)
        return records;
    const json parsed = json::parse(content.bytes, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        return records;
    // Elements that are not objects are skipped, so a record's index may differ from its place in
    // the array.
    for (const json& entry : parsed) {
        if (!entry.is_object())
            continue;
        records.push_back({memberText(entry, "originalPath"), memberText(entry, "quarantinedPath"),
                           memberText(entry, "fileName"), memberText(entry, "reasonCode"),
                           memberText(entry, "fullReason"), memberText(entry, "timestamp")});
    }
    return records;
}

bool isVaultSideFile(const std::string& fileName)
{
    const std::string manifest = kQuarantineManifestName;
    // rfind at position 0 is a prefix test: "quarantine_manifest.json.x" matches,
    // "quarantine_manifest.jsonx" does not. The ".part-" mark counts anywhere in the name.
    return fileName == manifest || fileName.rfind(manifest + ".", 0) == 0
           || fileName.find(".part-") != std::string::npos;
}

std::string vaultPathKey(std::string path)
{
    return slashes(std::move(path));
}

namespace FontDoctorEngine {

// Checks that change nothing come first: a refusal up to the regular-file test leaves the font
// loaded and in place.
bool quarantineFontFile(const std::string& path, const std::string& reasonCode, const std::string& fullReason,
                        std::string& quarantinedPath, const QuarantineServices& services, std::string* failReason)
{
    const auto fail = [failReason](const std::string& why) {
        if (failReason)
            *failReason = why;
        return false;
    };
    if (isRefusedCode(reasonCode)) {
        logWarn("quarantineFontFile: Blocked attempt to quarantine non-fatal or unreachable item: " + path + " ("
                + reasonCode + ")");
        return fail("Quarantine refused: the issue " + reasonCode + " is not fatal");
    }
    // The caller's reasonCode is not taken as proof of damage; the file is diagnosed again here
    // and only a fatal status goes on.
    if (const std::string status = FontDoctorEngine::diagnose(path).status; status != "UNRECOVERABLE_FATAL") {
        logWarn("quarantineFontFile: Aborted quarantine because font is structurally valid and readable: " + path
                + " (" + status + ")");
        return fail(status == "REPAIRABLE" ? "Quarantine refused: the font can be repaired"
                                           : "Quarantine refused: the font is readable");
    }
    // A symbolic link is not a regular file to lstat, so it is refused here like a missing one.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return fail("The font file is missing: " + path);
    if (services.activator != nullptr) {
        std::string error;
        services.activator->deactivateFont(path, error);
    }
    std::error_code ec;
    // create_directories returns false for a folder that already exists, so the comma expression
    // tests the error code instead.
    if (services.quarantineFolder.empty() || (fs::create_directories(services.quarantineFolder, ec), ec))
        return fail("The quarantine folder cannot be made: " + services.quarantineFolder);

    const std::string fileName = fs::path(path).filename().string();
    std::string target, error;
    // Starting as TargetExists makes the loop run at least once. A name can be taken between
    // choosing it and moving, so that result alone picks a new name; any other ends the loop.
    MoveResult moved = MoveResult::TargetExists;
    for (int attempt = 0; attempt < kMaxNameAttempts && moved == MoveResult::TargetExists; ++attempt) {
        target = freeTargetPath(services.quarantineFolder, fileName, "_q");
        moved = moveFileNoReplace(path, target, error);
    }
    if (moved != MoveResult::Moved) {
        logError("quarantineFontFile: Could not move " + path + " into the vault: " + error);
        return fail(error);
    }
    // Set only once the file has moved. The callback below runs before the manifest mutex is
    // taken, so it may read the manifest without deadlocking.
    quarantinedPath = target;
    if (services.forgetCatalogued)
        services.forgetCatalogued(path);

    // Held across read, append and write; released in between, another thread's entry could be
    // overwritten.
    std::lock_guard lock(manifestMutex());
    const fs::path manifestFile = fs::path(services.quarantineFolder) / kQuarantineManifestName;
    bool valid = false;
    json manifest = readManifestLocked(manifestFile, valid);
    manifest.push_back({{"originalPath", path},
                        {"quarantinedPath", target},
                        {"fileName", fileName},
                        {"reasonCode", reasonCode},
                        {"fullReason", fullReason},
                        {"timestamp", ctimeStamp()}});
    writeManifestLocked(manifestFile, manifest);
    logInfo("quarantineFontFile: Isolated " + path + " as " + target);
    return true;
}

bool restoreQuarantinedFile(const std::string& quarantinedPath, std::string& restoredPath,
                            const QuarantineServices& services)
{
    struct stat st {};
    if (::lstat(quarantinedPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const fs::path vaultFile(quarantinedPath);
    // With no quarantine folder set, the manifest is looked for beside the vault file.
    const fs::path manifestFile =
        fs::path(services.quarantineFolder.empty() ? vaultFile.parent_path().string() : services.quarantineFolder)
        / kQuarantineManifestName;

    std::lock_guard lock(manifestMutex());
    bool valid = false;
    json manifest = readManifestLocked(manifestFile, valid);
    const std::string key = slashes(quarantinedPath);
    // The loop has no break, so the last match wins: if entries 1 and 4 name this file, 4 is used,
    // the later one appended.
    std::optional<std::size_t> match;
    for (std::size_t i = 0; valid && i < manifest.size(); ++i)
        if (manifest[i].is_object() && slashes(memberText(manifest[i], "quarantinedPath")) == key)
            match = i;

    std::string target;
    if (match) {
        const std::string origin = memberText(manifest[*match], "originalPath");
        if (safeOrigin(origin, memberText(manifest[*match], "fileName"), services))
            target = origin;
        else
            logWarn("restoreQuarantinedFile: Not restoring to the recorded place " + origin
                    + "; the file goes to the managed-fonts folder");
    }
    if (target.empty()) {
        if (services.managedFontsFolder.empty())
            return false;
        // The file keeps its vault name here, which can differ from the entry's fileName when a
        // suffix was needed.
        target = (fs::path(services.managedFontsFolder) / vaultFile.filename()).string();
    }
    std::error_code ec;
    // The error code is not tested: without the folder the move below fails and reports it.
    fs::create_directories(fs::path(target).parent_path(), ec);
    std::string error;
    const MoveResult moved = moveFileNoReplace(quarantinedPath, target, error);
    if (moved != MoveResult::Moved) {
        logError("restoreQuarantinedFile: Could not restore " + quarantinedPath + " to " + target + ": " + error);
        // Only SourceKept may unlink the target. After TargetExists, that path holds a file this
        // restore did not put there.
        if (moved == MoveResult::SourceKept)
            ::unlink(target.c_str());  // the vault keeps the one copy, with its entry
        return false;
    }
    // The entry goes only now that the file is back.
    if (match) {
        // Every entry naming this file goes, not just the matched one: if entries 0 and 2 of three
        // name it, only 1 is written back. Elements that are not objects are kept.
        json kept = json::array();
        for (std::size_t i = 0; i < manifest.size(); ++i)
            if (!(manifest[i].is_object() && slashes(memberText(manifest[i], "quarantinedPath")) == key))
                kept.push_back(manifest[i]);
        writeManifestLocked(manifestFile, kept);
    }
    restoredPath = target;
    logInfo("restoreQuarantinedFile: Restored " + quarantinedPath + " to " + target);
    return true;
}

}  // namespace FontDoctorEngine
}  // namespace Kernova
