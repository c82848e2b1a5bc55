/*
 * Finds font files on disk and turns them into records, one per face, reusing cached records while
 * the file's write time and size still match. The system and folder scans share one path: walk
 * folders into a list of stamped files, parse that list on several workers, join the workers'
 * results, then write the fresh ones to the cache. Overloads without a services argument take a
 * copy of the process-wide services, which a mutex guards, and pass it on. The cancel flag is
 * polled between these stages, and a cancelled scan can still return records it did not store.
 */
#include "library/FontDiscovery.h"

#include "db/CachedFontEntry.h"
#include "db/FontCache.h"
#include "fontfile/FaceKey.h"
#include "fontfile/FontFaces.h"
#include "fontfile/FontFileParser.h"
#include "fontfile/CollectionFaceParser.h"
#include "fontfile/PathEncoding.h"
#include "library/FileStamp.h"
#include "library/SkippedFiles.h"
#include "library/detail/FolderWalk.h"
#include "library/detail/ParallelParse.h"
#include "platform/AsciiText.h"
#include "platform/DataPaths.h"
#include "platform/LinkedFontSessionTable.h"
#include "platform/Logger.h"
#include "platform/PathKey.h"
#include "platform/SystemFontDirectories.h"
#include "platform/UsableProcessors.h"
#include "fontfile/RegularFile.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Kernova {
namespace {

std::mutex g_servicesMutex;
std::optional<DiscoveryServices> g_installed;  // under g_servicesMutex

using Kernova::Text::lowerAscii;

// The result is a view into the argument and must not outlive its text. A path that ends in a
// slash gives an empty name.
std::string_view fileNameOf(std::string_view path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Takes the last suffix with its dot: "A.TTF" gives ".ttf", "a.ttf.disabled" gives ".disabled",
// and a name without a dot gives an empty string.
std::string extensionOf(std::string_view name)
{
    const auto dot = name.find_last_of('.');
    return dot == std::string_view::npos ? std::string() : lowerAscii(name.substr(dot));
}

// A null flag means the work cannot be cancelled. Relaxed order is enough because the flag
// publishes no other data; a worker may just notice it a little later.
bool cancelled(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

// Inside Adobe's synced-font folders the files often carry no extension: the
// first four bytes tell whether it is an sfnt font.
bool hasSfntSignature(const std::string& path)
{
    uint64_t size = 0;
    const int fd = openRegularFile(path, &size);
    if (fd < 0)
        return false;
    unsigned char head[4] = {};
    // A file shorter than 16 bytes is turned down before any read. The descriptor is closed before
    // the outcome is looked at, so both outcomes release it.
    const bool read = size >= 16 && readFileRange(fd, head, 0, sizeof head);
    ::close(fd);
    if (!read)
        return false;
    // Read most significant byte first, so the text "OTTO" equals 0x4F54544F whatever the
    // machine's byte order.
    const uint32_t tag = readU32BE(head);
    return tag == 0x00010000u || tag == 0x4F54544Fu /* OTTO */ || tag == 0x74727565u /* true */
           || tag == 0x74746366u /* ttcf */;
}

// The folders a walk never enters: the program's own storage and the folder
// of activation links (a link there stands for a font catalogued elsewhere).
bool isExcludedFolder(const DiscoveryServices& services, const std::string& folder)
{
    // Both exclusions are optional: an empty link folder or an unset callback rules nothing out.
    if (!services.managedLinkFolder.empty() && Platform::isSameOrInside(folder, services.managedLinkFolder))
        return true;
    return services.isInternalStoragePath && services.isInternalStoragePath(folder);
}

// Stores the freshly read records and writes them through; without a
// cache nothing is kept.
void store(FontCache* cache, const std::vector<CachedFontEntry>& fresh)
{
    if (cache && !fresh.empty())
        cache->putBatch(fresh);
}

// fontconfig's own list of the font files in `folders` and their subfolders,
// read from its caches only (a folder without a valid cache adds nothing, so
// this never scans fonts).
std::vector<std::string> fontconfigFileList(const std::vector<std::string>& folders)
{
    std::vector<std::string> files;
    if (folders.empty())
        return files;
    // Loads the configuration without its font information and yields an object owned here, which
    // has to be destroyed at the end; fontconfig's current configuration is not replaced.
    FcConfig* config = FcInitLoadConfig();
    if (!config)
        return files;
    std::deque<std::string> queue(folders.begin(), folders.end());
    std::unordered_set<std::string> seen;
    // Breadth-first over the folders. The key set drops a folder met again, as when one root lies
    // inside another, and so also keeps folders that lead back to each other from looping forever.
    while (!queue.empty()) {
        const std::string folder = std::move(queue.front());
        queue.pop_front();
        if (!seen.insert(Platform::pathKey(folder)).second)
            continue;
        FcCache* cache = FcDirCacheLoad(reinterpret_cast<const FcChar8*>(folder.c_str()), config, nullptr);
        if (!cache)
            continue;
        // The strings from FcPatternGetString belong to the patterns, so they are copied before
        // the set is destroyed. A collection has one pattern per face, so its path can appear
        // several times; SystemCandidates drops the repeats.
        if (FcFontSet* set = FcCacheCopySet(cache)) {
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8* file = nullptr;
                if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file)
                    files.emplace_back(reinterpret_cast<const char*>(file));
            }
            FcFontSetDestroy(set);
        }
        // Subfolder names point into the cache and must be copied to the queue before it is
        // unloaded.
        for (int i = 0; i < FcCacheNumSubdir(cache); ++i)
            if (const FcChar8* sub = FcCacheSubdir(cache, i))
                queue.emplace_back(reinterpret_cast<const char*>(sub));
        FcDirCacheUnload(cache);
    }
    FcConfigDestroy(config);
    return files;
}

// Selects how often progress is reported and where the active flag comes from: system fonts count
// as active, folder fonts ask the services.
enum class ParseKind { System, Folder };

// Thins out the progress calls but keeps the final one. For example, 250 system files report at
// 100, 200 and 250, while a folder of 120 files has step 15 and reports at 15, 30 and so on up to
// 120.
bool progressDue(ParseKind kind, uint64_t done, uint64_t total)
{
    if (done == total)
        return true;
    if (kind == ParseKind::System)
        return done % 100 == 0;
    if (total <= 25)
        return true;
    const uint64_t step = total <= 100 ? 5 : total <= 500 ? 15 : 30;
    return done % step == 0;
}

// A record whose family name carries these characters was decoded with the
// wrong code page by an older build; it is parsed again.
constexpr const char* kGarbledNameMarker = "\xC2\xBB\xC2\xAA\xC2\xBF\xC2\xB5";

// A freshly parsed face goes into both lists: records is for the caller, fresh for the cache.
struct ParseResult {
    std::vector<FontInfo> records;
    std::vector<CachedFontEntry> fresh;  // parsed now, for the batch write
};

// Faces of the file: the collection header's count (capped) for a .ttc or
// .otc, else one.
uint32_t collectionFaceCount(const std::string& path)
{
    if (!hasCollectionExtension(path))
        return 1;
    const uint32_t count = readTtcFaceOffsets(path).numFonts;
    // Zero must become one: with no faces to look up, the cache loop in parseCandidates would end
    // as a hit without records and the file would not be parsed.
    return count == 0 ? 1 : std::min(count, kMaxCollectionFaces);
}

// Answers each candidate from the cache or parses it whole. A worker appends to its own
// ParseResult alone, so the lists need no lock, and they are joined after the parallel run; the
// records therefore need not follow the candidates' order. With forceReparse the lookups are
// skipped, but the new records are still collected for storing.
ParseResult parseCandidates(const std::vector<DiscoveredFontFile>& candidates, ParseKind kind,
                            std::atomic<bool>* cancel, const DiscoveryProgressCallback& progress, bool forceReparse,
                            const DiscoveryServices& services, SkippedFiles* skipped = nullptr)
{
    FontCache* cache = services.cache;
    const unsigned hardware = services.hardwareThreads ? services.hardwareThreads : Platform::usableProcessorCount();
    const unsigned workers = detail::parseWorkerCount(candidates.size(), hardware);
    std::vector<ParseResult> perWorker(workers);
    std::atomic<uint64_t> finished{0};
    const uint64_t total = candidates.size();

    // Applied to cached and new records alike, because activation and protection depend on the
    // current state, which an unchanged file stamp says nothing about.
    auto setFlags = [&](FontInfo& info, const std::string& path) {
        if (kind == ParseKind::System) {
            info.isSystem = true;
            info.isActive = true;
            info.isProtected = services.isProtected && services.isProtected(info.familyName, info.filePath);
        } else {
            info.isActive = services.isFontActive && services.isFontActive(path);
        }
    };

    detail::runParallel(candidates.size(), workers, cancel, [&](std::size_t index, unsigned worker) {
        const DiscoveredFontFile& candidate = candidates[index];
        ParseResult& out = perWorker[worker];
        try {
            // Every face of a collection is a record of its own; a catalogue
            // that held only the first face gains the others here.
            const uint32_t faceCount = collectionFaceCount(candidate.path);
            std::vector<FontInfo> cached;
            // The file is a hit only if all its faces are. With three faces and only face 0
            // cached, the loop stops at face 1, the record already in cached goes unused and the
            // whole file is parsed again.
            bool hit = !forceReparse && cache;
            for (uint32_t face = 0; hit && face < faceCount; ++face) {
                FontInfo info;
                hit = cache->get(makeFaceKey(candidate.path, face), candidate.lastWriteTime,
                                int64_t(candidate.fileSize), info)
                      && info.familyName.find(kGarbledNameMarker) == std::string::npos;
                // Fills the gap in the returned record only; a hit is not added to fresh, so this
                // does not write the row again.
                if (hit && info.casing.empty())
                    info.casing = "mixed";
                if (hit)
                    cached.push_back(std::move(info));
            }
            if (hit) {
                for (FontInfo& info : cached) {
                    setFlags(info, candidate.path);
                    out.records.push_back(std::move(info));
                }
            } else {
                std::vector<FontInfo> faces;
                if (!parseFontFaces(candidate.path, FontInfo{}, faces) && skipped)
                    skipped->add(candidate.path);
                for (FontInfo& info : faces) {
                    setFlags(info, candidate.path);
                    // The copy for the cache must come before info is moved into records. The
                    // stamp dates from before the parse, so if the file is changed meanwhile and
                    // its time or size differs, the next scan misses the cache and reads it again.
                    out.fresh.push_back(CachedFontEntry{info, candidate.lastWriteTime, int64_t(candidate.fileSize)});
                    out.records.push_back(std::move(info));
                }
            }
        } catch (const std::exception& e) {
            // One file's failure never stops the scan; it still counts as done.
            logWarn("FontDiscovery: Skipped " + candidate.path + ": " + e.what());
        } catch (...) {
            logWarn("FontDiscovery: Skipped " + candidate.path + ": unknown failure");
        }
        // fetch_add returns the count before this file, hence the added one. No two workers get
        // the same number, so a due step is reported once, but calls come from worker threads and
        // may overlap or arrive out of order.
        const uint64_t done = finished.fetch_add(1, std::memory_order_relaxed) + 1;
        if (progress && progressDue(kind, done, total))
            progress(done, total, candidate.path);
    });

    ParseResult all;
    for (auto& part : perWorker) {
        all.records.insert(all.records.end(), std::make_move_iterator(part.records.begin()),
                           std::make_move_iterator(part.records.end()));
        all.fresh.insert(all.fresh.end(), std::make_move_iterator(part.fresh.begin()),
                         std::make_move_iterator(part.fresh.end()));
    }
    return all;
}

// The de-duplicating candidate list of the system discovery.
class SystemCandidates {
public:
    // The key is inserted last, after the type and status checks, so a path that fails them does
    // not claim its key.
    void add(const std::string& path)
    {
        if (path.empty() || !isDiscoverableFontFile(path))
            return;
        // Only regular files (links followed) whose status can be read.
        const auto stamp = regularFileStamp(path);
        if (!stamp || !m_keys.insert(Platform::pathKey(path)).second)
            return;
        m_files.push_back({path, stamp->lastWriteTime, uint64_t(stamp->fileSize)});
    }
    // Mutable so that parseAndStoreInParts can move the entries out instead of copying them; the
    // list is not usable as candidates after that.
    std::vector<DiscoveredFontFile>& files() { return m_files; }

private:
    std::unordered_set<std::string> m_keys;
    std::vector<DiscoveredFontFile> m_files;
};

}  // namespace

// Fills in folders alone; the cache, the callbacks and the other settings keep the struct's own
// defaults.
DiscoveryServices DiscoveryServices::platformDefaults()
{
    DiscoveryServices services;
    services.systemFontFolders = Platform::systemFontDirectories();
    for (const fs::path& folder : Platform::userFontFolders())
        services.userFontFolders.push_back(folder.string());
    services.managedLinkFolder = Platform::LinkedFontSessionTable::defaultFolder().string();
    return services;
}

// Affects later calls: a scan already running works on the copy it took at its start.
void setDiscoveryServices(DiscoveryServices services)
{
    std::lock_guard lock(g_servicesMutex);
    g_installed = std::move(services);
}

// The inner block releases the mutex before the defaults are gathered, so no folder lookup runs
// under it. As long as nothing is installed, the defaults are built anew on each call.
DiscoveryServices discoveryServices()
{
    {
        std::lock_guard lock(g_servicesMutex);
        if (g_installed)
            return *g_installed;
    }
    return DiscoveryServices::platformDefaults();
}

namespace {

// The system discovery's files parsed and stored part by part (see
// DiscoveryServices::onPartStored), in file-name order so that the first
// parts hold the families that head the catalogue. The records of every part
// stored so far, as far as a cancel let it go.
std::vector<FontInfo> parseAndStoreInParts(std::vector<DiscoveredFontFile>& files, std::atomic<bool>* cancel,
                                           const DiscoveryProgressCallback& progress, bool forceReparse,
                                           const DiscoveryServices& services, FontCache* cache)
{
    // Lowercase names are computed once per file rather than in each comparison, and the index
    // leads back to the file. The stable sort keeps discovery order for equal names, so a system
    // folder's copy stays ahead of a user folder's.
    std::vector<std::pair<std::string, std::size_t>> order;
    order.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        order.emplace_back(lowerAscii(fileNameOf(files[i].path)), i);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<DiscoveredFontFile> sorted;
    sorted.reserve(files.size());
    for (const auto& entry : order)
        sorted.push_back(std::move(files[entry.second]));

    std::vector<FontInfo> records;
    std::size_t stored = 0;
    std::size_t partSize = kFirstStoredPart;
    // The step adds the old part size before doubling it, so first moves past exactly the part
    // just handled. If the first part held 100 files and the cap were not yet reached, parts would
    // start at 0, 100 and 300.
    for (std::size_t first = 0; first < sorted.size() && !cancelled(cancel);
         first += partSize, partSize = std::min(partSize * 2, kLargestStoredPart)) {
        const std::size_t end = std::min(sorted.size(), first + partSize);
        const std::vector<DiscoveredFontFile> part(sorted.begin() + std::ptrdiff_t(first),
                                                   sorted.begin() + std::ptrdiff_t(end));
        // parseCandidates counts within its part, so the count is shifted to the whole list: file
        // 50 of a part that starts at 300 among 1000 is reported as 350 of 1000. Without a
        // progress callback this stays empty, which parseCandidates tests for.
        DiscoveryProgressCallback partProgress;
        if (progress)
            partProgress = [&progress, first, total = sorted.size()](uint64_t done, uint64_t,
                                                                     const std::string& path) {
                progress(first + done, total, path);
            };
        ParseResult result = parseCandidates(part, ParseKind::System, cancel, partProgress, forceReparse, services);
        // A cancel may have left this part half parsed, so it is dropped whole, neither stored nor
        // returned. Earlier parts have already been handed to the cache.
        if (cancelled(cancel))
            break;
        store(cache, result.fresh);
        stored += result.records.size();
        records.insert(records.end(), std::make_move_iterator(result.records.begin()),
                       std::make_move_iterator(result.records.end()));
        // Comes after the store, so a listener that turns to the cache finds this part handed
        // over. The first argument counts records, not files, and the second is true for the last
        // part; a cancelled run does not reach that call. The caller must have checked that the
        // callback is set.
        services.onPartStored(stored, end == sorted.size());
    }
    return records;
}

}  // namespace

bool isDiscoverableFontFile(std::string_view path)
{
    const std::string_view name = fileNameOf(path);
    // Names starting with "._" are the companion files macOS leaves on foreign file systems:
    // "._a.ttf" has a font's extension but holds no font.
    if (name.size() > 1 && name.substr(0, 2) == "._")
        return false;
    const std::string ext = extensionOf(name);
    if (ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".dfont" || ext == ".woff" || ext == ".woff2")
        return true;
    // The suffix is cut off and the extension below it judged: "a.ttf.disabled" has 14 characters,
    // less 9 leaves "a.ttf", which is accepted. Collections and .dfont files are not accepted in
    // this form.
    if (ext == ".disabled") {
        const std::string inner = extensionOf(name.substr(0, name.size() - ext.size()));
        return inner == ".ttf" || inner == ".otf" || inner == ".woff" || inner == ".woff2";
    }
    // The whole path is searched, so a matching folder name is enough for the files below it. This
    // is the one test that opens the file, and it is reached only when the extension has not
    // settled the answer.
    const std::string lower = lowerAscii(path);
    if (lower.find("coresync") != std::string::npos || lower.find("livetype") != std::string::npos)
        return hasSfntSignature(std::string(path));
    return false;
}

bool isDiscoverableFontFile(const std::u16string& path)
{
    return isDiscoverableFontFile(widePathToUtf8(path));
}

std::vector<FontInfo> discoverSystemFonts(std::atomic<bool>* cancel, DiscoveryProgressCallback progress,
                                          bool forceReparse)
{
    return discoverSystemFonts(cancel, std::move(progress), forceReparse, discoveryServices());
}

// Gathers candidates first and parses afterwards, so the total is known before the first progress
// call and a file reached by several routes is parsed once.
std::vector<FontInfo> discoverSystemFonts(std::atomic<bool>* cancel, DiscoveryProgressCallback progress,
                                          bool forceReparse, const DiscoveryServices& services)
{
    if (cancelled(cancel))
        return {};
    logInfo("Starting full system fonts discovery (system + user folders + fontconfig)...");

    SystemCandidates candidates;
    detail::FolderWalkOptions walk;
    walk.cancel = cancel;
    walk.skipFolder = [&](const std::string& folder) { return isExcludedFolder(services, folder); };
    // The system's folders first, then the user's, then fontconfig's list:
    // a file reached twice keeps the path of its first listing.
    for (const auto* folders : {&services.systemFontFolders, &services.userFontFolders})
        for (const auto& folder : *folders)
            detail::walkFolder(folder, walk, [&](const std::string& path) { candidates.add(path); });

    if (services.useFontconfigFileList && !cancelled(cancel)) {
        std::vector<std::string> roots = services.systemFontFolders;
        roots.insert(roots.end(), services.userFontFolders.begin(), services.userFontFolders.end());
        // Many files share a folder: each folder is judged once.
        std::unordered_map<std::string, bool> excluded;
        for (const auto& file : fontconfigFileList(roots)) {
            // The caches name files and subfolders on their own account, so each path is checked
            // against the roots again before it is accepted.
            bool inside = false;
            for (const auto& root : roots)
                inside = inside || Platform::isSameOrInside(file, root);
            if (!inside)
                continue;
            // These paths did not pass through walkFolder and its skipFolder test, so the
            // exclusion is applied here, to the file's parent folder.
            const auto parent = fs::path(file).parent_path().string();
            auto known = excluded.find(parent);
            if (known == excluded.end())
                known = excluded.emplace(parent, isExcludedFolder(services, parent)).first;
            if (!known->second)
                candidates.add(file);
        }
    }

    std::vector<DiscoveredFontFile>& files = candidates.files();
    logInfo("Total unique system font files found: " + std::to_string(files.size()));
    // With no files the function ends here, so onPartStored gets no call at all, not even a final
    // one.
    if (files.empty() || cancelled(cancel))
        return {};

    FontCache* cache = services.cache;
    std::vector<FontInfo> records;
    if (services.onPartStored) {
        // Into an empty catalogue (a first start) every file is read: asking
        // the catalogue for each one first would only find nothing.
        const bool readEveryFile = forceReparse || !cache || cache->storesNothing();
        records = parseAndStoreInParts(files, cancel, progress, readEveryFile, services, cache);
    } else {
        ParseResult result = parseCandidates(files, ParseKind::System, cancel, progress, forceReparse, services);
        // Here a cancel returns what was parsed and stores none of it; in the branch above, the
        // parts finished before the cancel are both stored and returned.
        if (cancelled(cancel))
            return std::move(result.records);
        store(cache, result.fresh);
        records = std::move(result.records);
    }
    if (cancelled(cancel))
        return records;
    if (cache)
        cache->save();
    logInfo("System fonts scan completed. Valid fonts: " + std::to_string(records.size()));
    return records;
}

std::vector<FontInfo> scanDirectoryForFonts(std::atomic<bool>* cancel, const std::string& folder, bool recursive,
                                            DiscoveryProgressCallback progress, bool forceReparse)
{
    return scanDirectoryForFonts(cancel, folder, recursive, std::move(progress), forceReparse, discoveryServices());
}

std::vector<FontInfo> scanDirectoryForFonts(std::atomic<bool>* cancel, const std::string& folder, bool recursive,
                                            DiscoveryProgressCallback progress, bool forceReparse,
                                            const DiscoveryServices& services)
{
    // Passes no list for skipped files, so files that fail to parse are not reported to the
    // caller.
    return scanDirectoryForFonts(cancel, folder, recursive, std::move(progress), forceReparse, services, nullptr);
}

// An empty result can mean a missing folder, a folder without usable fonts or an early cancel; the
// return value does not tell them apart.
std::vector<FontInfo> scanDirectoryForFonts(std::atomic<bool>* cancel, const std::string& folder, bool recursive,
                                            DiscoveryProgressCallback progress, bool forceReparse,
                                            const DiscoveryServices& services, SkippedFiles* skipped)
{
    if (cancelled(cancel))
        return {};
    logInfo("Scanning directory: " + folder + (recursive ? " (recursive)" : " (flat)"));
    struct stat st {};
    // stat follows links, so a link to a folder is accepted like the folder itself.
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        logWarn("Directory does not exist or is not a directory: " + folder);
        return {};
    }

    std::vector<DiscoveredFontFile> files;
    detail::FolderWalkOptions walk;
    walk.recursive = recursive;
    walk.cancel = cancel;
    walk.skipFolder = [&](const std::string& path) { return isExcludedFolder(services, path); };
    walk.listFailed = [](const std::string& path, int error) {
        logWarn("Could not iterate directory: " + path + " (" + std::strerror(error) + ")");
    };
    try {
        detail::walkFolder(folder, walk, [&](const std::string& path) {
            if (!isDiscoverableFontFile(path))
                return;
            // skipFolder judges folders alone, so a single file that counts as internal storage
            // has to be turned away here.
            if (services.isInternalStoragePath && services.isInternalStoragePath(path))
                return;
            // A file that vanished since it was listed, or is not a regular file, has no stamp and
            // is left out.
            if (const auto stamp = regularFileStamp(path))
                files.push_back({path, stamp->lastWriteTime, uint64_t(stamp->fileSize)});
        });
    } catch (const std::exception& e) {
        // An exception ends the walk but not the scan: the files collected before it are still
        // parsed.
        logError("Exception while traversing directory " + folder + ": " + e.what());
    } catch (...) {
        logError("Unknown exception while traversing directory: " + folder);
    }

    logInfo("Discovered " + std::to_string(files.size()) + " font files in: " + folder);
    if (files.empty() || cancelled(cancel))
        return {};

    ParseResult result = parseCandidates(files, ParseKind::Folder, cancel, progress, forceReparse, services, skipped);
    // Some candidates may not have been reached, so the partial records go back to the caller
    // without being stored or saved.
    if (cancelled(cancel))
        return std::move(result.records);
    store(services.cache, result.fresh);
    if (services.cache)
        services.cache->save();
    logInfo("Parse completed. Total valid fonts: " + std::to_string(result.records.size()) + " from: " + folder);
    // records is a member of a local, which a return statement does not move by itself; without
    // std::move the whole vector would be copied.
    return std::move(result.records);
}

std::vector<FontInfo> scanAdobeFonts(std::atomic<bool>* cancel, DiscoveryProgressCallback progress,
                                     bool forceReparse)
{
    return scanAdobeFonts(cancel, std::move(progress), forceReparse, discoveryServices());
}

// Runs the folder scan on up to three places and then sets the flags by where a font was found,
// replacing the active state that scan took from the services.
std::vector<FontInfo> scanAdobeFonts(std::atomic<bool>* cancel, DiscoveryProgressCallback progress,
                                     bool forceReparse, const DiscoveryServices& services)
{
    // Without Adobe's folders on this machine the scan does nothing at all.
    if (services.adobeRoot.empty() || cancelled(cancel))
        return {};
    const fs::path root = services.adobeRoot;
    fs::path coreSync = root / "CoreSync" / "plugins" / "livetype" / "r";
    std::error_code ec;
    // The error_code form gives false instead of throwing when the folder cannot be examined. The
    // fallback is not checked here; the loop below passes over it if it is missing too.
    if (!fs::is_directory(coreSync, ec))
        coreSync = root / "CoreSync" / "plugins" / "livetype" / ".r";

    enum class Place { Fonts, Disabled, CreativeCloud };
    const std::pair<fs::path, Place> places[] = {
        {root / "Fonts", Place::Fonts}, {root / "DisabledFonts", Place::Disabled}, {coreSync, Place::CreativeCloud}};

    std::vector<FontInfo> all;
    for (const auto& [folder, place] : places) {
        if (cancelled(cancel))
            break;
        if (!fs::is_directory(folder, ec))
            continue;
        // progress is copied, not moved, because later places need it as well. Its counts start
        // again for each place, as each is a scan of its own.
        auto found = scanDirectoryForFonts(cancel, folder.string(), true, progress, forceReparse, services);
        for (auto& info : found) {
            // The inner scan has handed its new records to the cache by now, so the flags set here
            // go into the returned records and are worked out again on each scan.
            info.isAdobe = true;
            if (place == Place::Fonts) {
                // The markers are looked for in the whole path: "a.otf.disabled" is inactive, and
                // so is a font below a folder whose name ends in "_disabled".
                const std::string lower = lowerAscii(info.filePath);
                info.isActive = lower.find(".disabled") == std::string::npos
                                && lower.find("_disabled") == std::string::npos;
            } else if (place == Place::Disabled) {
                info.isActive = false;
            } else {
                info.isCreativeCloud = true;
                info.isActive = true;
            }
            all.push_back(std::move(info));
        }
    }
    // Records gathered before the cancel already carry their flags and are returned; only the
    // closing save and log line are left out.
    if (cancelled(cancel))
        return all;
    if (services.cache)
        services.cache->save();
    logInfo("Adobe fonts scan completed. Valid fonts: " + std::to_string(all.size()));
    return all;
}

}  // namespace Kernova
