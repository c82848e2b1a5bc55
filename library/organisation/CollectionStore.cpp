/*
 * Keeps collections, favourites, watched folders, settings and window placement in memory and
 * mirrors them to one JSON file. A change is made under m_mutex and raises m_requested; a
 * background thread lets a burst settle and calls save(), which takes a snapshot under the mutex
 * and writes it to disk outside it. m_written holds the highest request number a finished write
 * attempt has covered, so a change is pending while m_requested is larger. m_writeMutex is taken
 * before m_mutex and puts whole writes in sequence. Functions ending in Locked expect the caller
 * to hold m_mutex. State comes in through load(), from the file, or restoreFromBackup(), from four
 * JSON texts.
 */
#include "library/organisation/CollectionStore.h"

#include "library/organisation/CollectionJson.h"
#include "library/organisation/CollectionKeys.h"

#include "platform/AtomicFile.h"
#include "platform/DataPaths.h"
#include "platform/Logger.h"
#include "platform/PathKey.h"
#include "platform/PseudoFileSystems.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <unordered_map>

namespace fs = std::filesystem;

using namespace CollectionKeys;
using namespace CollectionJson;

namespace {

// A burst of changes is written once: the writer waits until no change came
// for this long, but never longer than the cap after the first one.
constexpr auto kQuietPeriod = std::chrono::milliseconds(150);
constexpr auto kLongestDelay = std::chrono::milliseconds(3000);

// The parent id is compared exactly and the name without ASCII case: "Serif" and "SERIF" under one
// parent clash, under two parents they do not.
std::string collectionKey(const CollectionRecord& r)
{
    return r.parentId + "::" + lowerAscii(r.name);
}

// Two folder entries name the same folder when their path keys are equal.
bool sameFolderEntry(const std::string& a, const std::string& b)
{
    return Kernova::Platform::pathKey(a) == Kernova::Platform::pathKey(b);
}

// A folder that may be watched: never on a pseudo-file system (/proc, /sys,
// /dev), and the root folder only when the user chose it there and then.
bool isWatchableFolder(const std::string& path, bool chosenByUser)
{
    // Tested before chosenByUser is looked at, so even the user's own choice cannot put a
    // pseudo-file system on the list.
    if (Kernova::Platform::isOnPseudoFileSystem(path)) {
        logWarn("CollectionStore: " + path + " is not real storage; it is not watched");
        return false;
    }
    if (!chosenByUser && Kernova::Platform::isFileSystemRoot(path)) {
        logWarn("CollectionStore: the root folder from a state file is not watched; choose it in the dialog");
        return false;
    }
    return true;
}

// Dropping duplicates: a repeated non-empty id, or a repeated parent and
// name (ASCII case ignored). The first of each group stays.
template <typename Keep>
void forEachDistinct(const std::vector<CollectionRecord>& list, Keep keep)
{
    // A dropped record registers neither its id nor its key, so it cannot push out a later one.
    // With (id 1, "A"), (id 1, "B"), (id 2, "b") under one parent, the second goes for its id, and
    // the third stays because "b" was never registered. Records with an empty id can clash by key
    // only.
    std::unordered_set<std::string> ids;
    std::unordered_set<std::string> keys;
    for (const CollectionRecord& r : list) {
        const std::string key = collectionKey(r);
        if ((!r.id.empty() && ids.count(r.id)) || keys.count(key))
            continue;
        keys.insert(key);
        if (!r.id.empty())
            ids.insert(r.id);
        keep(r);
    }
}

// What load() falls back to when the file cannot be read and no collections are held, or when the
// file yields none. The ids are fixed, so the same three records come back each time.
std::vector<CollectionRecord> defaultCollections()
{
    auto make = [](const char* id, const char* name, const char* icon, const char* color) {
        CollectionRecord r;
        r.id = id;
        r.name = name;
        r.icon = icon;
        r.color = color;
        return r;
    };
    return {make("col_brand", "Branding Fonts", "tag", "#ea580c"),
            make("col_retro", "Vintage & Retro", "clock", "#8b5cf6"),
            make("col_callig", "Handwritten & Calligraphy", "feather", "#10b981")};
}

// The stamp has 16 characters and no colon or slash, so it can be part of a file name. It changes
// once a second, which is why keepAsideLocked() may have to add a counter.
std::string utcStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // gmtime_r fills the caller's struct; gmtime would use a buffer shared between threads.
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return stamp;
}

}  // namespace

// An empty path equals nothing, not even another empty one. After the platform's path key,
// keysEqual() also accepts two Google Fonts files with the same file name in different cache
// folders, such as keys /a/googlefontscache/x.ttf and /b/google/fonts/x.ttf.
bool pathsEqual(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    return keysEqual(Kernova::Platform::pathKey(a), Kernova::Platform::pathKey(b));
}

// --- Life cycle ---

CollectionStore& CollectionStore::instance()
{
    // Static initialisation runs once even when threads race here, and the losers wait for it, so
    // no caller gets the store before the first load attempt has ended.
    static CollectionStore store;
    // Loaded once as part of creating it; start-up loads again later.
    // A failed load is logged, and start-up's own load reports it.
    [[maybe_unused]] static const bool loaded = store.load();
    return store;
}

// Does not read the file; whoever creates a store this way calls load(). An empty directory means
// the platform's default one.
CollectionStore::CollectionStore(fs::path dataDirectory) : m_fixedDataDirectory(std::move(dataDirectory)) {}

// Waits for the writer thread, which writes a pending change before it ends, so the last edits are
// not lost with a burst still settling.
CollectionStore::~CollectionStore()
{
    {
        // The flag is set under the mutex so that the writer cannot miss it between testing its
        // condition and going to sleep. The lock must be gone before join(), since the writer
        // needs it to finish.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_writerWake.notify_all();
    if (m_writer.joinable())
        m_writer.join();
}

std::string CollectionStore::dataDirectory() const
{
    if (!m_fixedDataDirectory.empty()) {
        std::error_code ec;
        // An error is not reported here; the path is returned all the same, and reading or writing
        // the file then has to deal with it.
        fs::create_directories(m_fixedDataDirectory, ec);
        return m_fixedDataDirectory.string();
    }
    return Kernova::Platform::ensureDefaultDataDirectory().string();
}

std::string CollectionStore::configPath() const
{
    const std::string dir = dataDirectory();
    // Without a directory the name is relative, so the file lies in the process's working
    // directory.
    if (dir.empty())
        return "config.json";
    return (fs::path(dir) / "config.json").string();
}

// --- Writing ---

std::string CollectionStore::serializeLocked() const
{
    // Has to live until fill() at the end: it holds the rule texts that the markers in the Qt
    // document refer to.
    RulesSlots rules;
    QJsonObject root;
    QJsonArray collections;
    // Repeats still held in m_collections are left out here, so the file gets the same list
    // getCollections() returns.
    forEachDistinct(m_collections, [&](const CollectionRecord& r) {
        QJsonObject c;
        c["activationCount"] = r.activationCount;
        c["clientName"] = qs(r.clientName);
        c["color"] = qs(r.color);
        c["fonts"] = stringArray(r.fonts);
        c["icon"] = qs(r.icon);
        c["id"] = qs(r.id);
        c["isActive"] = r.isActive;
        c["isProjectSet"] = r.isProjectSet;
        c["isSmart"] = r.isSmart;
        // The cast picks Qt's 64-bit integer constructor; a plain long would be ambiguous between
        // the numeric overloads.
        c["lastActivatedAt"] = static_cast<qint64>(r.lastActivatedAt);
        c["name"] = qs(r.name);
        c["parentId"] = qs(r.parentId);
        c["rules"] = rules.value(r.rules);
        collections.append(c);
    });
    root["collections"] = collections;
    root["favoriteFamilies"] =
        stringArray(std::vector<std::string>(m_favoriteFamilies.begin(), m_favoriteFamilies.end()));
    root["favorites"] = stringArray(m_favorites);
    root["settings"] = settingsObject(m_settings, true);
    // The same list goes out under both names. load() reads the first and turns to the second only
    // when the first is not an array.
    root["syncedFolders"] = stringArray(m_folders);
    root["watchedFolders"] = stringArray(m_folders);
    QJsonObject placement;
    placement["height"] = m_placement.height;
    placement["isMaximized"] = m_placement.isMaximized;
    placement["width"] = m_placement.width;
    placement["x"] = m_placement.x;
    placement["y"] = m_placement.y;
    root["windowPlacement"] = placement;

    QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    // Qt ends indented output with a newline, which the file does not keep.
    while (bytes.endsWith('\n'))
        bytes.chop(1);
    // Comes last because Qt would rewrite the numbers in the texts. The rules therefore stand as
    // compact JSON inside the indented document.
    return rules.fill(bytes);
}

// Needs no m_mutex, so readers and changes are not held up while the disk is busy.
bool CollectionStore::writeDocument(const std::string& bytes)
{
    const std::string path = configPath();
    if (!Kernova::Platform::writeFileAtomically(path, bytes)) {
        logError("CollectionStore: could not write " + path);
        return false;
    }
    return true;
}

// Writes the whole state now, on the calling thread. The caller must not hold m_mutex, which is
// taken twice in here.
bool CollectionStore::save()
{
    // Held from snapshot to finished write. Otherwise two savers could overlap and the older
    // snapshot might reach the disk last.
    std::lock_guard writing(m_writeMutex);
    std::string bytes;
    uint64_t covers = 0;
    {
        std::lock_guard lock(m_mutex);
        bytes = serializeLocked();
        // Read in the same locked section as the bytes, so it is exactly the last change they
        // contain. If this is 7 and a change during the write makes m_requested 8, m_written
        // becomes 7 and change 8 stays pending.
        covers = m_requested;
    }
    const bool ok = writeDocument(bytes);
    {
        std::lock_guard lock(m_mutex);
        if (ok)
            ++m_completedWrites;
        // Advances after a failed write too. If it did not, flush() would wait for ever on a full
        // disk and the writer would try again without a pause.
        m_written = std::max(m_written, covers);
    }
    m_writesDone.notify_all();
    return ok;
}

// The caller makes its change and calls this under one hold of m_mutex, so no snapshot can contain
// the number without the change.
void CollectionStore::requestWriteLocked()
{
    ++m_requested;
    // The thread starts with the first change, so a store that is only read never has one. It
    // blocks on m_mutex until the caller lets go.
    if (!m_writer.joinable())
        m_writer = std::thread([this] { writerLoop(); });
    m_writerWake.notify_all();
}

// Runs on the writer thread until the destructor sets m_stopping. The mutex is held except while
// waiting and while saving.
void CollectionStore::writerLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_writerWake.wait(lock, [&] { return m_stopping || m_requested > m_written; });
        // Pending work is tested rather than m_stopping, so a change made just before shutdown
        // still goes through a save below.
        if (m_requested <= m_written)
            return;  // stopping with nothing pending
        // Let a burst of changes settle.
        const auto firstSeen = std::chrono::steady_clock::now();
        // Each new change starts the quiet period again. Changes at 0, 100 and 200 ms are written
        // at about 350 ms; with one every 100 ms without end, the cap forces a write at about 3000
        // ms. On shutdown the loop ends at once and the write follows without delay.
        while (!m_stopping) {
            const uint64_t seen = m_requested;
            const auto deadline = std::min(std::chrono::steady_clock::now() + kQuietPeriod, firstSeen + kLongestDelay);
            // The wait gives false only when the deadline passed with the number unchanged and no
            // stop asked for.
            if (!m_writerWake.wait_until(lock, deadline, [&] { return m_stopping || m_requested != seen; }))
                break;  // quiet
            if (std::chrono::steady_clock::now() >= firstSeen + kLongestDelay)
                break;
        }
        if (m_requested <= m_written)
            continue;  // a flush wrote it meanwhile
        // save() takes m_writeMutex and then m_mutex itself, so entering it with the lock held
        // would deadlock.
        lock.unlock();
        // A failed write is logged; the next change writes the whole document again.
        (void)save();
        lock.lock();
    }
}

// Returns once an attempt has been made to write each change requested before the call. Changes
// that arrive meanwhile may still be pending.
void CollectionStore::flush()
{
    std::unique_lock lock(m_mutex);
    const uint64_t target = m_requested;
    if (m_written >= target)
        return;
    m_writerWake.notify_all();
    lock.unlock();
    // Write now rather than wait for the burst to settle; a failed write is logged.
    (void)save();
    lock.lock();
    // The snapshot in save() was taken after target was read, so it covers target, and m_written
    // moves even when the write fails; the wait therefore cannot hang.
    m_writesDone.wait(lock, [&] { return m_written >= target; });
}

uint64_t CollectionStore::completedWrites() const
{
    std::lock_guard lock(m_mutex);
    // Counts successful writes only, unlike m_written, which also moves on failure.
    return m_completedWrites;
}

// Copies the file's original bytes to a new name beside it before a later save replaces them. The
// file itself stays where it is.
void CollectionStore::keepAsideLocked(const fs::path& file, const std::string& bytes, const std::string& why)
{
    // Loading the same bad file again only logs: its content is compared with the last copy made,
    // so repeated loads do not pile up copies.
    if (bytes.empty() || bytes == m_lastKeptAside) {
        logWarn("CollectionStore: " + file.string() + " " + why);
        return;
    }
    fs::path aside = file;
    aside += ".broken-" + utcStamp();
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link also counts as taken. The names
    // tried are .broken-<stamp>, then the same with -1, -2 and so on.
    for (int n = 1; fs::exists(fs::symlink_status(aside, ec)); ++n) {
        aside = file;
        aside += ".broken-" + utcStamp() + "-" + std::to_string(n);
    }
    if (!Kernova::Platform::writeFileAtomically(aside, bytes)) {
        logError("CollectionStore: " + file.string() + " " + why + "; it could not be kept aside as " +
                 aside.string());
        return;
    }
    // Set only after the copy succeeded, so a failed attempt is made again at the next load.
    m_lastKeptAside = bytes;
    logWarn("CollectionStore: " + file.string() + " " + why + "; kept aside as " + aside.string());
}

// --- Loading ---

bool CollectionStore::load()
{
    // The mutex is held to the end, so no other thread sees a half-loaded state. Sections are
    // taken one after another; a wrong type ends the load there, with the sections before it
    // already replaced and those after it as they were.
    std::unique_lock lock(m_mutex);
    const fs::path path = configPath();
    const std::optional<std::string> bytes = Kernova::Platform::readWholeFile(path);
    if (!bytes) {
        // Collections already in memory are kept, so a failed reload does not swap them for the
        // defaults.
        if (m_collections.empty())
            m_collections = defaultCollections();
        return false;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(*bytes), &parseError);
    // Nothing has been cleared yet, so after a syntax error the state in memory is unchanged.
    if (parseError.error != QJsonParseError::NoError) {
        keepAsideLocked(path, *bytes, "could not be parsed (" + parseError.errorString().toStdString() + ")");
        return false;
    }
    // Keeps the bytes exactly as read and returns false, so each caller can pass its result
    // straight on.
    auto wrongType = [&](const char* where) {
        keepAsideLocked(path, *bytes, std::string("holds a value of the wrong type in ") + where);
        return false;
    };
    // A byte-order mark is not JSON (the reader skips it) and a document that
    // is not an object holds nothing of ours: both are kept aside before the
    // first change writes the defaults over them.
    if (bytes->rfind("\xEF\xBB\xBF", 0) == 0)
        return wrongType("its first bytes (a byte-order mark)");
    if (!doc.isObject())
        return wrongType("the document (not an object)");
    const QJsonObject root = doc.object();
    // Each known member, when present, has its own type.
    struct Member {
        const char* name;
        QJsonValue::Type type;
    };
    static const Member kMembers[] = {
        {"syncedFolders", QJsonValue::Array}, {"watchedFolders", QJsonValue::Array},
        {"favorites", QJsonValue::Array},     {"favoriteFamilies", QJsonValue::Array},
        {"collections", QJsonValue::Array},   {"windowPlacement", QJsonValue::Object},
        {"settings", QJsonValue::Object},
    };
    // Checked for the whole document before the first clear(), so a wrong top-level type leaves
    // the state in memory alone. A null counts as absent.
    for (const Member& member : kMembers) {
        const QJsonValue value = root.value(QLatin1String(member.name));
        if (!value.isUndefined() && !value.isNull() && value.type() != member.type)
            return wrongType(member.name);
    }
    Reader reader(root);

    m_folders.clear();
    // An empty "syncedFolders" array still wins over a filled "watchedFolders"; the second name is
    // used only when the first is absent or null.
    QJsonValue folders = root.value("syncedFolders");
    if (!folders.isArray())
        folders = root.value("watchedFolders");
    if (folders.isArray()) {
        std::vector<std::string> items;
        if (!reader.strings(folders.toArray(), items))
            return wrongType("the folder list");
        // Entries that are empty, not watchable or a repeat of the same folder are skipped without
        // failing the load. Of several spellings the first stays.
        for (const std::string& item : items) {
            if (item.empty())
                continue;
            if (!isWatchableFolder(item, false))
                continue;
            if (std::none_of(m_folders.begin(), m_folders.end(),
                             [&](const std::string& f) { return sameFolderEntry(f, item); }))
                m_folders.push_back(item);
        }
    }

    clearFavoritesLocked();
    if (root.value("favorites").isArray()) {
        std::vector<std::string> items;
        // strings() keeps the items it read before the bad one. From ["a", 3, "b"] the favourite
        // "a" is taken over, and then the load ends as failed.
        const bool ok = reader.strings(root.value("favorites").toArray(), items);
        for (const std::string& item : items)
            appendFavoriteLocked(item);
        if (!ok)
            return wrongType("the favourites");
    }

    m_favoriteFamilies.clear();
    if (root.value("favoriteFamilies").isArray()) {
        std::vector<std::string> items;
        const bool ok = reader.strings(root.value("favoriteFamilies").toArray(), items);
        // Stored in ASCII lower case, as restoreFromBackup() does, so spellings that differ only
        // in case become the same entry.
        for (const std::string& item : items)
            m_favoriteFamilies.insert(lowerAscii(item));
        if (!ok)
            return wrongType("the favourite families");
    }

    m_collections.clear();
    bool droppedDuplicate = false;
    std::vector<std::string> badRulesIn;  // collections whose rules are not an object
    if (root.value("collections").isArray()) {
        // The rules as written: Qt's reader has already turned 1.0 into 1.
        const std::vector<std::string> writtenRules = verbatimCollectionRules(*bytes);
        // The same rule as forEachDistinct(), applied while reading so that a duplicate can be
        // dropped before its remaining fields are looked at.
        std::unordered_set<std::string> ids;
        std::unordered_set<std::string> keys;
        int index = 0;
        for (const QJsonValue& element : root.value("collections").toArray()) {
            // Raised before any skip, so index - 1 is the element's place in the array and in
            // writtenRules even after earlier elements were dropped. Messages count from 1.
            ++index;
            const std::string where = "collection " + std::to_string(index);
            if (!element.isObject())
                return wrongType(where.c_str());
            // Reader keeps a reference to the object, so it needs a name and must outlive the
            // reader.
            const QJsonObject o = element.toObject();
            Reader r(o);
            CollectionRecord rec;
            // Id, name and parent come first because they decide whether the record is kept. A
            // wrong type in a later field of a duplicate therefore does not end the load.
            rec.id = r.text("id", "");
            rec.name = r.text("name", "Untitled");
            rec.parentId = r.text("parentId", "");
            if (!r.ok())
                return wrongType(where.c_str());
            // Applies to a name that is present but empty; a missing one has become "Untitled"
            // above.
            if (rec.name.empty())
                continue;
            const std::string key = collectionKey(rec);
            if ((!rec.id.empty() && ids.count(rec.id)) || keys.count(key)) {
                droppedDuplicate = true;
                continue;
            }
            if (!rec.id.empty())
                ids.insert(rec.id);
            keys.insert(key);
            rec.icon = r.text("icon", "folder");
            rec.color = r.text("color", "#ea580c");
            rec.isActive = r.flag("isActive", false);
            rec.isSmart = r.flag("isSmart", false);
            const std::size_t at = std::size_t(index - 1);
            // writtenRules is empty when the second parser refused a document that Qt accepted.
            // The empty text then makes rulesText() use Qt's own value.
            if (const auto rules = rulesText(o.value("rules"), at < writtenRules.size() ? writtenRules[at] : std::string()))
                rec.rules = *rules;
            else
                badRulesIn.push_back(rec.name);
            const QJsonValue fonts = o.value("fonts");
            if (!fonts.isUndefined() && !fonts.isNull() && !fonts.isArray())
                return wrongType(where.c_str());
            if (fonts.isArray() && !r.strings(fonts.toArray(), rec.fonts))
                return wrongType(where.c_str());
            rec.isProjectSet = r.flag("isProjectSet", false);
            rec.clientName = r.text("clientName", "");
            rec.lastActivatedAt = r.number("lastActivatedAt", 0);
            rec.activationCount = r.int32("activationCount", 0);
            // One test is enough for all the fields since the first check, as the reader remembers
            // any failure.
            if (!r.ok())
                return wrongType(where.c_str());
            m_collections.push_back(std::move(rec));
        }
    }

    if (root.value("windowPlacement").isObject()) {
        const QJsonObject o = root.value("windowPlacement").toObject();
        Reader r(o);
        // Filled apart and copied only after the check, so a wrong type leaves the placement in
        // memory untouched. The settings below follow the same pattern.
        WindowPlacement p;
        p.x = r.int32("x", -1);
        p.y = r.int32("y", -1);
        p.width = r.int32("width", 1280);
        p.height = r.int32("height", 820);
        p.isMaximized = r.flag("isMaximized", false);
        if (!r.ok())
            return wrongType("the window placement");
        m_placement = p;
    }

    if (root.value("settings").isObject()) {
        const QJsonObject o = root.value("settings").toObject();
        Reader r(o);
        ConfigSettings s;
        // Missing settings take the built-in defaults, not the values held now;
        // restoreFromBackup() passes m_settings for that.
        readSettings(r, s, true, ConfigSettings{});
        if (!r.ok())
            return wrongType("the settings");
        m_settings = s;
    }

    if (!badRulesIn.empty()) {
        // The file as it was stays beside the one that will be written.
        std::string names;
        for (const std::string& n : badRulesIn)
            names += (names.empty() ? "'" : ", '") + n + "'";
        keepAsideLocked(path, *bytes, "holds smart rules that are not an object (collections " + names +
                                          "); they load as empty rules");
    }
    // The defaults are not written back; the file changes with the next save. Leaving before the
    // duplicate test loses nothing, since a duplicate can only be dropped after a first record was
    // kept.
    if (m_collections.empty()) {
        m_collections = defaultCollections();
        return true;
    }
    if (droppedDuplicate) {
        logInfo("CollectionStore: dropped duplicate collections from " + path.string() + "; rewriting it");
        // Goes through the writer thread, because save() would try to take the mutex held here.
        requestWriteLocked();
    }
    return true;
}

// --- Backups ---

bool CollectionStore::restoreFromBackup(const std::string& collectionsJson, const std::string& favoritesJson,
                                        const std::string& foldersJson, const std::string& settingsJson)
{
    {
        // An empty text means that part is not in the backup and stays as it is. The parts are
        // applied in order, so when a later one is refused, the earlier ones are already replaced
        // in memory.
        std::lock_guard lock(m_mutex);
        auto parse = [](const std::string& text, QJsonDocument& doc) {
            QJsonParseError error{};
            doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
            return error.error == QJsonParseError::NoError;
        };
        auto refuse = [](const char* what) {
            logError(std::string("CollectionStore: the backup's ") + what + " could not be restored");
            return false;
        };
        QJsonDocument doc;
        if (!collectionsJson.empty()) {
            if (!parse(collectionsJson, doc))
                return refuse("collections");
            if (doc.isArray()) {
                const std::vector<std::string> writtenRules = verbatimCollectionRules(collectionsJson);
                // Built apart and moved in when each element has been read, so a bad element
                // leaves the current collections in place. Duplicates are not removed here;
                // serializeLocked() and getCollections() pass over them.
                std::vector<CollectionRecord> restored;
                std::size_t index = 0;
                for (const QJsonValue& element : doc.array()) {
                    // Both branches give a temporary string, and the const reference keeps it
                    // alive for this pass. Taken before index is raised, so it belongs to this
                    // element.
                    const std::string& written = index < writtenRules.size() ? writtenRules[index] : std::string();
                    ++index;
                    if (!element.isObject())
                        return refuse("collections");
                    const QJsonObject o = element.toObject();
                    Reader r(o);
                    CollectionRecord rec;
                    rec.id = r.text("id", "");
                    rec.name = r.text("name", "Untitled");
                    rec.icon = r.text("icon", "folder");
                    rec.color = r.text("color", "#ea580c");
                    rec.isActive = r.flag("isActive", false);
                    // Backups made here also keep the nesting, the smart
                    // rules, the project data and the activation history.
                    rec.parentId = r.text("parentId", "");
                    rec.isSmart = r.flag("isSmart", false);
                    // Unusable rules cost the record only its rules; they do not fail the restore
                    // as a wrong type in another field does.
                    if (const auto rules = rulesText(o.value("rules"), written))
                        rec.rules = *rules;
                    else
                        logWarn("CollectionStore: the restored collection '" + rec.name +
                                "' has rules that are not an object; it is restored without rules.");
                    rec.isProjectSet = r.flag("isProjectSet", false);
                    rec.clientName = r.text("clientName", "");
                    rec.lastActivatedAt = r.number("lastActivatedAt", 0);
                    rec.activationCount = r.int32("activationCount", 0);
                    // captureBackup() writes the members as "fontFilePaths", while config.json
                    // calls them "fonts"; either is accepted, the first by preference.
                    const QJsonValue members =
                        o.value("fontFilePaths").isArray() ? o.value("fontFilePaths") : o.value("fonts");
                    // The result can be ignored because a non-string item also marks the reader as
                    // failed, which is tested next.
                    if (members.isArray())
                        r.strings(members.toArray(), rec.fonts);
                    if (!r.ok())
                        return refuse("collections");
                    restored.push_back(std::move(rec));
                }
                m_collections = std::move(restored);
            }
        }
        if (!favoritesJson.empty()) {
            if (!parse(favoritesJson, doc))
                return refuse("favourites");
            // A plain array of paths, or the paths with the favourite
            // families as captureBackup writes them.
            const bool withFamilies = doc.isObject() && doc.object().value("favorites").isArray();
            if (doc.isArray() || withFamilies) {
                std::vector<std::string> items;
                std::vector<std::string> families;
                // strings() reads only the array it is given, but a Reader needs an object that
                // outlives it, so an empty one serves.
                QJsonObject none;
                Reader r(none);
                if (!r.strings(withFamilies ? doc.object().value("favorites").toArray() : doc.array(), items))
                    return refuse("favourites");
                // A plain array carries no families. The null value passes the test below and
                // leaves the list empty, so such a restore clears the favourite families.
                const QJsonValue familyList = withFamilies ? doc.object().value("favoriteFamilies") : QJsonValue();
                if (!familyList.isUndefined() && !familyList.isNull()
                    && (!familyList.isArray() || !r.strings(familyList.toArray(), families)))
                    return refuse("favourites");
                // Cleared only after both lists were read, so a refused backup leaves the current
                // favourites whole.
                clearFavoritesLocked();
                m_favoriteFamilies.clear();
                for (const std::string& item : items)
                    appendFavoriteLocked(item);
                for (const std::string& family : families)
                    m_favoriteFamilies.insert(lowerAscii(family));
            }
        }
        if (!foldersJson.empty()) {
            if (!parse(foldersJson, doc))
                return refuse("folders");
            if (doc.isArray()) {
                std::vector<std::string> items;
                QJsonObject none;
                Reader r(none);
                if (!r.strings(doc.array(), items))
                    return refuse("folders");
                // A folder that may not be watched is dropped and logged, and the restore goes on.
                // The root folder falls under this too, as it was not chosen in the dialog.
                items.erase(std::remove_if(items.begin(), items.end(),
                                           [](const std::string& f) { return !isWatchableFolder(f, false); }),
                            items.end());
                m_folders = std::move(items);
            }
        }
        if (!settingsJson.empty()) {
            if (!parse(settingsJson, doc))
                return refuse("settings");
            if (doc.isObject()) {
                const QJsonObject o = doc.object();
                Reader r(o);
                // Starts from the current settings and also uses them as the fallback, so a key
                // missing from the backup keeps its present value.
                ConfigSettings s = m_settings;
                readSettings(r, s, true, m_settings);
                if (!r.ok())
                    return refuse("settings");
                // The account this computer's library belongs to is not the backup's.
                s.lastLoggedInUserEmail = m_settings.lastLoggedInUserEmail;
                m_settings = s;
            }
        }
        // Gives the restore its own request number, which the save() below then covers. The writer
        // thread is not woken, as this thread writes at once; the block ends first because save()
        // takes the mutex.
        ++m_requested;
    }
    // Restored but not on disk is a failed restore: the caller rolls back.
    return save();
}

void CollectionStore::captureBackup(std::string& collectionsJson, std::string& favoritesJson,
                                    std::string& foldersJson, std::string& settingsJson) const
{
    // One hold of the mutex for all four texts, so they describe the same moment.
    std::lock_guard lock(m_mutex);
    RulesSlots rules;
    QJsonArray collections;
    forEachDistinct(m_collections, [&](const CollectionRecord& r) {
        QJsonObject c;
        c["id"] = qs(r.id);
        c["name"] = qs(r.name);
        c["icon"] = qs(r.icon);
        c["color"] = qs(r.color);
        c["isActive"] = r.isActive;
        c["parentId"] = qs(r.parentId);
        c["isSmart"] = r.isSmart;
        c["rules"] = rules.value(r.rules);
        c["isProjectSet"] = r.isProjectSet;
        c["clientName"] = qs(r.clientName);
        c["lastActivatedAt"] = static_cast<qint64>(r.lastActivatedAt);
        c["activationCount"] = r.activationCount;
        c["fontFilePaths"] = stringArray(r.fonts);
        collections.append(c);
    });
    // The markers must be replaced before the text leaves this function, as they mean nothing
    // without this RulesSlots object.
    collectionsJson = rules.fill(QJsonDocument(collections).toJson(QJsonDocument::Compact));
    QJsonObject favorites;
    favorites["favorites"] = stringArray(m_favorites);
    favorites["favoriteFamilies"] =
        stringArray(std::vector<std::string>(m_favoriteFamilies.begin(), m_favoriteFamilies.end()));
    favoritesJson = QJsonDocument(favorites).toJson(QJsonDocument::Compact).toStdString();
    foldersJson = QJsonDocument(stringArray(m_folders)).toJson(QJsonDocument::Compact).toStdString();
    QJsonObject settings = settingsObject(m_settings, true);
    // The account stays out of the backup; restoreFromBackup() likewise keeps the one already set.
    settings.remove("lastLoggedInUserEmail");
    settingsJson = QJsonDocument(settings).toJson(QJsonDocument::Compact).toStdString();
}

// --- Reading ---

std::vector<CollectionRecord> CollectionStore::dedupedCollectionsLocked() const
{
    std::vector<CollectionRecord> out;
    forEachDistinct(m_collections, [&](const CollectionRecord& r) { out.push_back(r); });
    return out;
}

// The getters return copies made under the mutex, so callers may use them after it is released,
// and changing them does not change the store.
std::vector<std::string> CollectionStore::getWatchedFolders() const
{
    std::lock_guard lock(m_mutex);
    return m_folders;
}

std::vector<CollectionRecord> CollectionStore::getCollections() const
{
    std::lock_guard lock(m_mutex);
    return dedupedCollectionsLocked();
}

// Gives a copy of the first record with this id, or nothing. It searches the stored list directly,
// without the duplicate filter of getCollections().
std::optional<CollectionRecord> CollectionStore::findCollection(const std::string& id) const
{
    std::lock_guard lock(m_mutex);
    for (const CollectionRecord& r : m_collections)
        if (r.id == id)
            return r;
    return std::nullopt;
}

std::vector<std::string> CollectionStore::getFavorites() const
{
    std::lock_guard lock(m_mutex);
    return m_favorites;
}

std::vector<std::string> CollectionStore::getFavoriteFamilies() const
{
    std::lock_guard lock(m_mutex);
    return {m_favoriteFamilies.begin(), m_favoriteFamilies.end()};
}

ConfigSettings CollectionStore::getSettings() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

// Replaces the whole struct, so a caller changing one field starts from getSettings(). Returns
// before the file is written; flush() waits for that.
void CollectionStore::setSettings(const ConfigSettings& settings)
{
    std::lock_guard lock(m_mutex);
    m_settings = settings;
    requestWriteLocked();
}

// --- Watched folders ---

void CollectionStore::addWatchedFolder(const std::string& path)
{
    // The user's own choice may be the root folder; never a pseudo-file system.
    if (!isWatchableFolder(path, true))
        return;
    // Taken only after the check, which needs no state of the store.
    std::lock_guard lock(m_mutex);
    if (std::find(m_folders.begin(), m_folders.end(), path) != m_folders.end())
        return;
    m_folders.push_back(path);
    requestWriteLocked();
}

void CollectionStore::removeWatchedFolder(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    // Compares path keys, so an entry spelt differently from the argument is found when both name
    // the same folder. The first match is removed; without one nothing is written.
    const auto it =
        std::find_if(m_folders.begin(), m_folders.end(), [&](const std::string& f) { return sameFolderEntry(f, path); });
    if (it == m_folders.end())
        return;
    m_folders.erase(it);
    requestWriteLocked();
}
