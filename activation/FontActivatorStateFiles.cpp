// The engine's four state files: active_fonts.json, gdi_session.json,
// temp_fonts.json and timed_activations.json in the data folder.
#include "activation/FontActivator.h"

#include "platform/AtomicFile.h"
#include "platform/BootClock.h"
#include "platform/DataPaths.h"
#include "platform/Logger.h"
#include "platform/PathKey.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Seconds from 1601-01-01 (the Windows file-time epoch the format keeps) to 1970-01-01.
constexpr int64_t kFileTimeEpochOffsetSeconds = 11644473600LL;

// Falls back to the bare file name, which is relative to the working directory, when there is no
// data folder.
std::string stateFilePath(const char* name)
{
    const fs::path dir = Kernova::Platform::ensureDefaultDataDirectory();
    return dir.empty() ? std::string(name) : (dir / name).string();
}

// Two-space indentation, keys in byte order (nlohmann's objects are sorted
// maps), UTF-8 as it is, CR LF line breaks and no final line break. JSON
// strings cannot hold a raw line feed, so every '\n' is a line break.
std::string stateText(const json& doc)
{
    const std::string text = doc.dump(2);
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

// Failures are logged and not reported to the caller. dump() throws on a string that is not UTF-8;
// the text is built completely before the file is touched, so in that case the previous file stays
// as it was.
void writeState(const std::string& path, const json& doc)
{
    std::string text;
    try {
        text = stateText(doc);
    } catch (const json::exception& e) {
        logWarn("FontActivator: " + path + " not written: " + e.what());
        return;
    }
    if (!Kernova::Platform::writeFileAtomically(path, text))
        logWarn("FontActivator: cannot write " + path);
}

enum class Expect { Array, Object };

// The parsed document, or nothing when the file is missing or empty, or when
// it cannot be used (which keeps the file aside so the next save cannot
// lose it).
std::optional<json> readState(const std::string& path, Expect expect)
{
    const auto text = Kernova::Platform::readWholeFile(path);
    if (!text || text->empty())
        return std::nullopt;
    // With exceptions switched off, a syntax error comes back as a discarded value instead of
    // being thrown.
    json doc = json::parse(*text, nullptr, false);
    if (doc.is_discarded()) {
        Kernova::Platform::keepFileAside(path, "is not valid JSON");
        return std::nullopt;
    }
    if ((expect == Expect::Array && !doc.is_array()) || (expect == Expect::Object && !doc.is_object())) {
        Kernova::Platform::keepFileAside(path, "does not hold the expected JSON value");
        return std::nullopt;
    }
    return doc;
}

// Last-write time of a file in whole seconds since 1601.
std::optional<int64_t> fileTimeSeconds(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    // The fraction of a second is dropped, so a file written at Unix second 10 gives 11644473610.
    return int64_t(st.st_mtim.tv_sec) + kFileTimeEpochOffsetSeconds;
}

// JSON text must be UTF-8; a path that is not would make the whole file
// unwritable, so such an entry is left out (and logged) instead.
bool writableText(const std::string& text)
{
    // Decoding replaces invalid bytes with U+FFFD, so text that is not UTF-8 no longer equals
    // itself after the round trip.
    if (QString::fromUtf8(text.data(), qsizetype(text.size())).toStdString() == text)
        return true;
    logWarn("FontActivator: not saved, the path is not UTF-8: " + text);
    return false;
}

bool isStringMember(const json& item, const char* name)
{
    // An absent member passes, because the loaders read with value() and a default; a present one
    // of another type would make value() throw. contains() has to come first, since [] on a const
    // object requires the key to exist.
    return !item.contains(name) || item[name].is_string();
}

bool isBoolMember(const json& item, const char* name)
{
    return !item.contains(name) || item[name].is_boolean();
}

// Holds for signed and unsigned integers alike, but not for a number written with a fraction.
bool isIntegerMember(const json& item, const char* name)
{
    return !item.contains(name) || item[name].is_number_integer();
}

}  // namespace

std::string FontActivator::getActiveFontsPath() { return stateFilePath("active_fonts.json"); }
std::string FontActivator::getGdiSessionPath() { return stateFilePath("gdi_session.json"); }
std::string FontActivator::getTempFontsPath() { return stateFilePath("temp_fonts.json"); }
std::string FontActivator::getTimedActivationsPath() { return stateFilePath("timed_activations.json"); }

uint64_t FontActivator::getWindowsBootAnchorMs()
{
    return Kernova::Platform::bootAnchorMs();
}

void FontActivator::saveActiveFonts()
{
    // stateMutex has to be recursive: restoreStartupFonts calls this while already holding it.
    std::lock_guard lock(stateMutex);
    json doc = json::array();
    std::unordered_set<std::string> seen;
    for (const auto& path : persistedPaths) {
        // Duplicates are judged by the normalised key, but the path is written in its own
        // spelling; the first spelling met wins.
        const std::string key = normalizePathKey(path);
        if (key.empty() || seen.count(key) || isSystemFontFolderText(key) || isOsManaged(path)
            || isProtected(path, key) || !writableText(path))
            continue;
        seen.insert(key);
        doc.push_back(path);
    }
    writeState(getActiveFontsPath(), doc);
    // Has to follow the write above, because the fingerprint records the modification time of
    // active_fonts.json. The count is that of the entries really written, not of persistedPaths.
    saveGdiSession(doc.size());
}

// Writes the fingerprint that fingerprintValid later checks: the font count, the boot anchor and
// the modification time of active_fonts.json. Each call replaces the earlier one, so the count has
// to be the one the next start will expect; restoreStartupFonts passes the length of its whole
// list, timed fonts included.
void FontActivator::saveGdiSession(uint64_t count)
{
    json doc = json::object();
    doc["activeFontCount"] = count;
    doc["bootAnchor"] = getWindowsBootAnchorMs();
    doc["isSessionActive"] = true;
    // When the file cannot be examined the member is left out, and the check then skips the time
    // comparison.
    if (const auto mtime = fileTimeSeconds(getActiveFontsPath()))
        doc["manifestMtime"] = *mtime;
    writeState(getGdiSessionPath(), doc);
}

void FontActivator::saveTempFonts()
{
    std::lock_guard lock(stateMutex);
    json doc = json::array();
    for (const auto& [activePath, record] : temporaryFonts) {
        if (!writableText(activePath) || !writableText(record.originalPath))
            continue;
        doc.push_back({{"activePath", activePath},
                       {"originalPath", record.originalPath},
                       {"regName", wideToUtf8(record.regName)},
                       {"wasCopied", record.wasCopied},
                       {"wasFromDisabled", record.wasFromDisabled}});
    }
    writeState(getTempFontsPath(), doc);
}

void FontActivator::saveTimedActivations()
{
    std::lock_guard lock(stateMutex);
    json doc = json::array();
    std::unordered_set<std::string> seen;
    for (const auto& [mapKey, record] : timedActivations) {
        // loadTimedActivations stores a record under its path and again under the normalised key,
        // so the map can hold one font twice. Comparing the normalised filePath writes it once.
        if (!seen.insert(normalizePathKey(record.filePath)).second || !writableText(record.filePath)
            || !writableText(record.familyName) || !writableText(record.mode))
            continue;
        doc.push_back({{"activatedAt", static_cast<uint64_t>(record.activatedAt)},
                       {"expiresAt", static_cast<uint64_t>(record.expiresAt)},
                       {"familyName", record.familyName},
                       {"filePath", record.filePath},
                       {"mode", record.mode}});
    }
    writeState(getTimedActivationsPath(), doc);
}

void FontActivator::loadActiveFonts()
{
    const std::string file = getActiveFontsPath();
    const auto doc = readState(file, Expect::Array);
    // With no usable file the lists in memory stay as they are; they are cleared only when there
    // is a document to replace them.
    if (!doc)
        return;
    std::lock_guard lock(stateMutex);
    persistedPaths.clear();
    activeKeys.clear();
    // One entry per file, however it is spelled ("/a//b.ttf", "/a/x/../b.ttf").
    std::unordered_set<std::string> seen;
    bool skippedItems = false;
    for (const auto& item : *doc) {
        if (!item.is_string() || item.get<std::string>().empty()) {
            skippedItems = true;
            continue;
        }
        const std::string path = item.get<std::string>();
        // Only absolute paths: a relative one would be resolved against
        // whatever folder the program runs in.
        if (!fs::path(path).is_absolute()) {
            logWarn("FontActivator: ignored a relative path in " + file + ": " + path);
            skippedItems = true;
            continue;
        }
        const std::string key = normalizePathKey(path);
        // The file's identity goes into the set before the other tests, so a second spelling of
        // the same file is dropped here even when the first one was refused.
        if (!seen.insert(Kernova::Platform::fileIdentity(path)).second || isSystemFontFolderText(key)
            || isOsManaged(path) || isProtected(path, key))
            continue;
        rememberOriginalLocked(path, key);
        persistedPaths.insert(path);
        // Both spellings go in, so that a lookup by the stored path or by the normalised key finds
        // the font.
        activeKeys.insert(path);
        activeKeys.insert(key);
    }
    // Done once after the loop: the good entries are loaded regardless, and the file with the odd
    // ones is kept before a later save writes only what was understood.
    if (skippedItems)
        Kernova::Platform::keepFileAside(file, "holds entries that are not font paths");
}

void FontActivator::loadTempFonts()
{
    const std::string file = getTempFontsPath();
    const auto doc = readState(file, Expect::Array);
    if (!doc)
        return;
    std::lock_guard lock(stateMutex);
    temporaryFonts.clear();
    for (const auto& item : *doc) {
        if (!item.is_object() || !isStringMember(item, "activePath")
            || !isStringMember(item, "originalPath") || !isStringMember(item, "regName")
            || !isBoolMember(item, "wasCopied") || !isBoolMember(item, "wasFromDisabled")) {
            Kernova::Platform::keepFileAside(file, "holds a record that cannot be read");
            // Unlike loadActiveFonts, which skips a bad entry, reading ends here: the records
            // before this one stay loaded and those after it are not read.
            break;
        }
        TemporaryFontRecord record;
        record.activePath = item.value("activePath", std::string());
        record.originalPath = item.value("originalPath", std::string());
        record.regName = utf8ToWide(item.value("regName", std::string()));
        record.wasCopied = item.value("wasCopied", false);
        record.wasFromDisabled = item.value("wasFromDisabled", false);
        // An empty original path is accepted, a relative one is not. If two records share an
        // activePath, the later one replaces the earlier.
        if (!record.activePath.empty() && fs::path(record.activePath).is_absolute()
            && (record.originalPath.empty() || fs::path(record.originalPath).is_absolute()))
            temporaryFonts[record.activePath] = record;
    }
}

// Rebuilds the timed list and ends the activations that have run out. Records fall into three
// groups: kept, dropped as unusable, or collected for deactivation once the lock is released.
void FontActivator::loadTimedActivations()
{
    const std::string file = getTimedActivationsPath();
    const auto doc = readState(file, Expect::Array);
    if (!doc)
        return;
    const int64_t now = nowSeconds();
    std::vector<std::string> toDeactivate;
    {
        std::lock_guard lock(stateMutex);
        timedActivations.clear();
        for (const auto& item : *doc) {
            if (!item.is_object())
                continue;
            if (!isIntegerMember(item, "activatedAt") || !isIntegerMember(item, "expiresAt")
                || !isStringMember(item, "familyName") || !isStringMember(item, "filePath")
                || !isStringMember(item, "mode")) {
                // What was read so far stays; nothing is deactivated or saved,
                // and the file is kept for the user.
                Kernova::Platform::keepFileAside(file, "holds a record that cannot be read");
                return;
            }
            TimedActivation record;
            // Read as unsigned to match how saveTimedActivations writes it. A negative time
            // survives the two conversions: -5 wraps to a huge unsigned value and comes back as
            // -5.
            record.activatedAt = static_cast<int64_t>(item.value("activatedAt", uint64_t(0)));
            record.expiresAt = static_cast<int64_t>(item.value("expiresAt", uint64_t(0)));
            record.familyName = item.value("familyName", std::string());
            record.filePath = item.value("filePath", std::string());
            record.mode = item.value("mode", std::string("1h"));
            if (record.filePath.empty() || !fs::path(record.filePath).is_absolute())
                continue;
            // An expiresAt of 0 means no time limit. The limit itself already counts as expired:
            // with expiresAt 1000, the font is kept at 999 and ended at 1000. A "session" record
            // is ended at any load, whatever its times say.
            if ((record.expiresAt != 0 && now >= record.expiresAt) || record.mode == "session") {
                toDeactivate.push_back(record.filePath);
                continue;
            }
            timedActivations[record.filePath] = record;
            const std::string key = normalizePathKey(record.filePath);
            if (!key.empty())
                timedActivations[key] = record;
        }
    }
    // These records were never put into timedActivations, so the save below drops them from the
    // file even if a deactivation fails; the error text is not passed on.
    for (const auto& path : toDeactivate) {
        std::string error;
        deactivateFont(path, error);
    }
    saveTimedActivations();
}

// Checks the file as it is now. restoreStartupFonts instead passes fingerprintValid the text it
// read before loading the state, because that loading can rewrite the file.
bool FontActivator::isGdiSessionValid(uint64_t expectedCount) const
{
    const auto text = Kernova::Platform::readWholeFile(getGdiSessionPath(), kMaxSessionFileBytes);
    return text && fingerprintValid(*text, expectedCount);
}

// True only if the text describes the same number of fonts, the same boot and an unchanged
// active_fonts.json. Anything unreadable or of the wrong type counts as no match, which makes
// restoreStartupFonts load the fonts again.
bool FontActivator::fingerprintValid(const std::string& text, uint64_t expectedCount) const
{
    // An empty list never matches, even if the stored count is 0 as well.
    if (expectedCount == 0)
        return false;
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return false;
    try {
        // The type is tested before value() reads the member, as value() throws on a mismatch; the
        // catch below covers what these tests let through. A missing flag reads as false and is
        // refused.
        if (doc.contains("isSessionActive") && !doc["isSessionActive"].is_boolean())
            return false;
        if (!doc.value("isSessionActive", false))
            return false;
        if (doc.contains("activeFontCount") && !doc["activeFontCount"].is_number_unsigned())
            return false;
        if (doc.value("activeFontCount", uint64_t(0)) != expectedCount)
            return false;
        if (doc.contains("bootAnchor") && !doc["bootAnchor"].is_number_unsigned())
            return false;
        const int64_t stored = static_cast<int64_t>(doc.value("bootAnchor", uint64_t(0)));
        const int64_t current = static_cast<int64_t>(getWindowsBootAnchorMs());
        // Both anchors are in milliseconds, and a drift of up to 30 seconds still counts as the
        // same boot: a difference of 20000 passes, 31000 does not. A missing anchor reads as 0 and
        // so is compared like any other value.
        if (std::llabs(stored - current) > 30000)
            return false;
        if (doc.contains("manifestMtime") && !doc["manifestMtime"].is_number_integer())
            return false;
        const int64_t manifest = doc.value("manifestMtime", int64_t(0));
        const auto mtime = fileTimeSeconds(getActiveFontsPath());
        // Compared only when both times are known; a stored 0 or a missing member skips the test.
        // Two seconds of difference are tolerated: with 500 stored, 502 passes and 503 fails.
        if (mtime && manifest != 0 && std::llabs(*mtime - manifest) > 2)
            return false;
    } catch (const json::exception&) {
        return false;
    }
    return true;
}

// With the file gone, isGdiSessionValid returns false until saveGdiSession writes a new one. The
// error code keeps a failed removal from throwing, and a file that is already absent is no error.
void FontActivator::invalidateGdiSession()
{
    std::error_code ec;
    fs::remove(getGdiSessionPath(), ec);
}
