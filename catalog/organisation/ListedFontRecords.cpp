/*
 * Turns lists of font paths into catalogue records in three steps: one database query for the
 * whole list, then a process-wide cache, then parsing the file itself. Paths are matched under
 * several spellings, so a listed path finds its record despite differences in slashes or letter
 * case. Records from the database come first and the others follow in list order, so the result
 * does not keep the order of the list. The other functions write a parsed font to the database and
 * build the path list of a collection view.
 */
#include "catalog/organisation/ListedFontRecords.h"

#include "fontfile/FaceKey.h"
#include "activation/FontActivator.h"
#include "library/organisation/CollectionStore.h"
#include "catalog/organisation/CollectionTree.h"
#include "db/FontDatabase.h"
#include "platform/AsciiText.h"
#include "platform/Logger.h"
#include "fontfile/FontFileParser.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

// Guards the map below; hold it for every access, including while copying a record out.
std::mutex g_cacheMutex;
std::unordered_map<std::string, Kernova::DbFontRecord>& unlistedFontRecordCache()
{
    static std::unordered_map<std::string, Kernova::DbFontRecord> cache;
    return cache;
}

// Brings a path to one spelling for comparison: "C:\Fonts\A.TTF" becomes "c:/fonts/a.ttf". The
// result is a lookup key, not a path to open.
std::string slashForm(std::string p)
{
    for (char& c : p) {
        if (c == '\\')
            c = '/';
        else
            c = Kernova::Text::lowerAscii(c);
    }
    return p;
}

bool containsIgnoringCase(const std::string& text, const std::string& part)
{
    return slashForm(text).find(slashForm(part)) != std::string::npos;
}

// Fills gaps the parser leaves: an empty path becomes the listed one and an empty style becomes
// "Regular". The Google mark comes from the listed path, so "D:/googlefontscache/a.ttf" sets it
// whatever the font itself says.
Kernova::DbFontRecord recordFromInfo(const Kernova::FontInfo& info, const std::string& listed)
{
    Kernova::DbFontRecord r;
    r.filePath = info.filePath.empty() ? listed : info.filePath;
    r.familyName = info.familyName;
    r.styleName = info.styleName.empty() ? "Regular" : info.styleName;
    r.format = info.format;
    r.isVariable = info.isVariable;
    r.isColor = info.isColor;
    r.fileSize = info.fileSize;
    r.casing = info.casing;
    r.licenseCategory = info.licenseCategory;
    Kernova::copyClassification(r, info);
    r.categoryConf = info.categoryConf;
    r.categorySource = info.categorySource;
    r.version = info.version;
    r.primaryScript = info.primaryScript;
    r.isGoogle = containsIgnoringCase(listed, "GoogleFontsCache");
    return r;
}

}  // namespace

std::vector<Kernova::DbFontRecord> recordsForListedPaths(
    Kernova::FontDatabase& db, const std::vector<std::string>& paths, const std::function<bool()>& stale,
    const std::function<void(const Kernova::FontInfo&)>& storeLater)
{
    if (paths.empty() || stale())
        return {};
    std::vector<Kernova::DbFontRecord> records = db.getFontsByPaths(paths);
    if (stale())
        return {};
    std::unordered_set<std::string> found;
    // Each record is entered under up to three spellings, hence three times the room.
    found.reserve(records.size() * 3);
    auto remember = [&](const std::string& p) {
        if (p.empty())
            return;
        found.insert(p);
        found.insert(FontActivator::normalizePathKey(p));
        found.insert(slashForm(p));
    };
    for (const Kernova::DbFontRecord& r : records)
        remember(r.filePath);

    for (const std::string& p : paths) {
        // Asked again for each path, since parsing a long list can outlast the view it was meant
        // for.
        if (stale())
            return {};
        const std::string key = FontActivator::normalizePathKey(p);
        const std::string slash = slashForm(p);
        // The normalised key may be empty, and remember may have entered such an empty key.
        // Without the guard, one path lacking a key would make all others lacking one look found.
        if (found.count(p) || (!key.empty() && found.count(key)) || found.count(slash))
            continue;
        {
            std::lock_guard lock(g_cacheMutex);
            auto& cache = unlistedFontRecordCache();
            auto hit = cache.find(p);
            if (hit == cache.end() && !key.empty())
                hit = cache.find(key);
            if (hit == cache.end())
                hit = cache.find(slash);
            if (hit != cache.end()) {
                // Copied under the lock, because another load may assign to the same entry. A hit
                // does not call storeLater again.
                records.push_back(hit->second);
                remember(hit->second.filePath);
                remember(p);
                continue;
            }
        }
        std::error_code ec;
        // The status is that of a link itself, not of its target, so a dangling link passes here
        // and is left to the parser. An error yields an unknown status, which counts as not
        // existing, and nothing is thrown.
        if (!fs::exists(fs::symlink_status(Kernova::faceKeyPath(p), ec)))
            continue;
        Kernova::FontInfo info;
        // Failures are not cached, so an unparsable file is tried again on the next load.
        if (!Kernova::parseFontFile(p, info))
            continue;
        const Kernova::DbFontRecord record = recordFromInfo(info, p);
        records.push_back(record);
        remember(record.filePath);
        // Entering the listed spelling too makes a repeat of the same path later in the list be
        // skipped.
        remember(p);
        {
            // The lock is not held while parsing, so a slow file does not hold up other loads. Two
            // loads may then parse the same file, and the later one overwrites the entry.
            std::lock_guard lock(g_cacheMutex);
            auto& cache = unlistedFontRecordCache();
            cache[p] = record;
            if (!key.empty())
                cache[key] = record;
            cache[slash] = record;
        }
        if (storeLater)
            storeLater(info);
    }
    if (stale())
        return {};
    return records;
}

void storeUnlistedFont(Kernova::FontDatabase& db, const Kernova::FontInfo& info)
{
    std::error_code ec;
    // The seconds count from the file clock's own epoch, which need not be 1970, so compare them
    // only with values taken the same way. If the time cannot be read, 0 is stored.
    const auto written = fs::last_write_time(info.filePath, ec);
    int64_t seconds = 0;
    if (!ec)
        seconds = std::chrono::duration_cast<std::chrono::seconds>(written.time_since_epoch()).count();
    if (!db.putFont(info.filePath, seconds, info.fileSize, info))
        logWarn("A listed font was not stored in the library; it is read again next time: " + info.filePath);
}

std::vector<std::string> collectionViewPathList(const CollectionStore& store, const std::string& collectionId,
                                                bool includeSubCollections)
{
    const std::optional<CollectionRecord> record = store.findCollection(collectionId);
    // An empty or unknown id gives an empty list.
    if (collectionId.empty() || !record)
        return {};
    std::vector<std::string> paths = record->fonts;
    if (includeSubCollections) {
        const std::vector<std::string> more = subCollectionMembers(store.getCollections(), collectionId);
        paths.insert(paths.end(), more.begin(), more.end());
    }
    // Sorting must come first, since unique drops only neighbouring repeats: own paths b, a plus
    // descendants' a, c become a, b, c.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}
