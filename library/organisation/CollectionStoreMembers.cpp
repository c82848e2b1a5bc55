// The collection store's collections, favourites and vault folders.
#include "library/organisation/CollectionStore.h"

#include "library/organisation/CollectionKeys.h"
#include "platform/DataPaths.h"
#include "platform/Logger.h"
#include "platform/PathKey.h"
#include "platform/PseudoFileSystems.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

using namespace CollectionKeys;

namespace fs = std::filesystem;

namespace {

// Number behind the "_<n>" suffix of ids. It is shared by all stores of the process and never
// reset here, so the suffixes seen within one tick need not start at 1.
std::atomic<uint32_t> g_subCollectionCounter{0};

// A collection's members by key, for the membership test of keysEqual: the
// same key, or Google Fonts files of the same file name.
class MemberKeys {
public:
    // Computes the key of each existing member once, so testing a long list of paths costs a hash
    // lookup per path instead of a walk of the members.
    explicit MemberKeys(const std::vector<std::string>& fonts)
    {
        m_keys.reserve(fonts.size());
        for (const std::string& m : fonts)
            insert(Kernova::Platform::pathKey(m));
    }
    // Tests the exact key first, then the file name alone, but only when the asked key itself
    // names a Google Fonts file: an ordinary file that merely shares its file name with a cached
    // one is no match. An empty key matches nothing.
    bool contains(const std::string& key) const
    {
        if (key.empty())
            return false;
        if (m_keys.count(key))
            return true;
        return namesGoogleFontsFile(key) && m_googleFileNames.count(fileNameOf(key));
    }
    // Has to be called for every path appended to the collection while this object is in use;
    // otherwise contains() would miss it and let a second copy in.
    void insert(const std::string& key)
    {
        if (key.empty())
            return;
        m_keys.insert(key);
        if (namesGoogleFontsFile(key)) {
            const std::string name = fileNameOf(key);
            if (!name.empty())
                m_googleFileNames.insert(name);
        }
    }

private:
    // Full path keys of the members; empty keys are never stored.
    std::unordered_set<std::string> m_keys;
    // File names of those members that are Google Fonts files, which may sit in different places
    // and still count as the same font.
    std::unordered_set<std::string> m_googleFileNames;
};

// Adds `paths` to `record` unless a member has the same key.
int64_t addMembers(CollectionRecord& record, MemberKeys& members, const std::vector<std::string>& paths)
{
    int64_t added = 0;
    for (const std::string& path : paths) {
        if (path.empty())
            continue;
        // The path is stored as given and only its key is compared, so two spellings with one key
        // count as one member and the first spelling stays.
        const std::string key = Kernova::Platform::pathKey(path);
        if (members.contains(key))
            continue;
        record.fonts.push_back(path);
        // Keeps the key set in step with the record, so a path listed twice in `paths` is added
        // once: {"/a/x.ttf", "", "/a/x.ttf"} on an empty collection gives 1.
        members.insert(key);
        ++added;
    }
    return added;
}

}  // namespace

// --- Collections ---

CollectionRecord* CollectionStore::findLocked(const std::string& id)
{
    for (CollectionRecord& r : m_collections)
        if (r.id == id)
            return &r;
    return nullptr;
}

// Builds the id from the current tick and tries new suffixes until no collection has it. At tick
// 5000 with the counter at 0, a first collection gets "col_5000" and a second one in the same tick
// "col_5000_1". A sub-collection has a suffix from the start. The id is reserved only once its
// record is in m_collections, so the caller must add the record before asking for another id.
std::string CollectionStore::newCollectionIdLocked(bool sub)
{
    const std::string base = "col_" + std::to_string(tickMs());
    std::string id = sub ? base + "_" + std::to_string(++g_subCollectionCounter) : base;
    // Several collections made within one tick would share the tick.
    while (findLocked(id))
        id = base + "_" + std::to_string(++g_subCollectionCounter);
    return id;
}

// Refuses a name that some collection, at whatever level, already has after folding with
// lowerAscii. The refusal is only logged; the caller gets no result and no write is requested.
void CollectionStore::createCollection(const std::string& name, const std::string& icon, const std::string& color)
{
    if (name.empty())
        return;
    std::lock_guard lock(m_mutex);
    const std::string lowered = lowerAscii(name);
    for (const CollectionRecord& r : m_collections) {
        if (lowerAscii(r.name) == lowered) {
            logInfo("CollectionStore::createCollection: Collection '" + name +
                    "' already exists, skipping duplicate.");
            return;
        }
    }
    CollectionRecord rec;
    rec.id = newCollectionIdLocked(false);
    rec.name = name;
    rec.icon = icon;
    rec.color = color.empty() ? "#ea580c" : color;
    m_collections.push_back(std::move(rec));
    requestWriteLocked();
}

// Unlike createCollection this compares no names, so the same sub-collection name may occur under
// several parents. The parent id is stored as given, without a lookup.
void CollectionStore::createSubCollection(const std::string& name, const std::string& parentId,
                                          const std::string& color)
{
    std::lock_guard lock(m_mutex);
    CollectionRecord rec;
    rec.id = newCollectionIdLocked(true);
    rec.name = name;
    rec.icon = "folder";
    rec.color = color.empty() ? "#ea580c" : color;
    rec.parentId = parentId;
    m_collections.push_back(std::move(rec));
    requestWriteLocked();
}

// An empty name or colour means "leave as it is", so this call cannot blank either field.
void CollectionStore::updateCollection(const std::string& id, const std::string& name, const std::string& color)
{
    std::lock_guard lock(m_mutex);
    if (CollectionRecord* r = findLocked(id)) {
        if (!name.empty())
            r->name = name;
        if (!color.empty())
            r->color = color;
    }
    requestWriteLocked();
}

void CollectionStore::reparentCollection(const std::string& id, const std::string& newParentId)
{
    std::lock_guard lock(m_mutex);
    CollectionRecord* r = findLocked(id);
    if (!r)
        return;
    // An empty parent id moves the collection to the top level. Its own children follow it, since
    // they refer to it by id.
    r->parentId = newParentId;
    requestWriteLocked();
}

// Both fields are overwritten, so an empty client name clears the old one, unlike the empty
// arguments of updateCollection.
void CollectionStore::setCollectionProject(const std::string& id, const std::string& clientName, bool isProjectSet)
{
    std::lock_guard lock(m_mutex);
    CollectionRecord* r = findLocked(id);
    if (!r)
        return;
    r->clientName = clientName;
    r->isProjectSet = isProjectSet;
    requestWriteLocked();
}

// With `cascade` the whole subtree goes; without it only the collection itself goes and its direct
// children move to the top level, keeping their own sub-collections.
void CollectionStore::deleteCollection(const std::string& id, bool cascade)
{
    std::lock_guard lock(m_mutex);
    const std::size_t before = m_collections.size();
    if (cascade) {
        std::unordered_set<std::string> doomed{id};
        // Repeats the pass until it finds no new descendant, because a child may stand before its
        // parent in the list. With the order C (in B), B (in A), A and A deleted, the first pass
        // finds B, the second C, and the third finds nothing and ends the loop. Only a newly
        // inserted id sets `grew`, so parents that form a ring cannot keep it running.
        for (bool grew = true; grew;) {
            grew = false;
            // The test for an empty parentId keeps top-level collections from being taken as
            // children of an empty id.
            for (const CollectionRecord& r : m_collections)
                if (!r.parentId.empty() && doomed.count(r.parentId) && doomed.insert(r.id).second)
                    grew = true;
        }
        std::erase_if(m_collections, [&](const CollectionRecord& r) { return doomed.count(r.id) > 0; });
    } else {
        // Children are detached before the erase, so none is left pointing at an id that no longer
        // exists.
        for (CollectionRecord& r : m_collections)
            if (r.parentId == id)
                r.parentId.clear();
        std::erase_if(m_collections, [&](const CollectionRecord& r) { return r.id == id; });
    }
    if (m_collections.size() != before)
        requestWriteLocked();
}

// Looks for the id first, then for the name, and adds a collection only when both fail. The
// returned id can differ from the one passed in, so callers must go on with the result; it is
// empty only for an empty name or when the matched collection has an empty id.
std::string CollectionStore::mergeCollection(const std::string& id, const std::string& name, const std::string& icon,
                                             const std::string& color, const std::string& parentId)
{
    if (name.empty())
        return {};
    std::lock_guard lock(m_mutex);
    if (!id.empty()) {
        // A match by id takes the new name, while empty icon, colour and parent leave the stored
        // values alone.
        if (CollectionRecord* r = findLocked(id)) {
            r->name = name;
            if (!icon.empty())
                r->icon = icon;
            if (!color.empty())
                r->color = color;
            if (!parentId.empty())
                r->parentId = parentId;
            requestWriteLocked();
            return id;
        }
    }
    // A match by name returns the existing collection untouched: the given icon, colour and parent
    // are dropped and nothing is written.
    const std::string lowered = lowerAscii(name);
    for (const CollectionRecord& r : m_collections)
        if (lowerAscii(r.name) == lowered)
            return r.id;
    CollectionRecord rec;
    rec.id = id.empty() ? newCollectionIdLocked(false) : id;
    rec.name = name;
    rec.icon = icon.empty() ? "folder" : icon;
    rec.color = color.empty() ? "#ea580c" : color;
    rec.parentId = parentId;
    // Copied rather than moved, because rec.id is still needed for the return value.
    m_collections.push_back(rec);
    requestWriteLocked();
    return rec.id;
}

void CollectionStore::addFontToCollection(const std::string& id, const std::string& path)
{
    if (path.empty())
        return;
    std::lock_guard lock(m_mutex);
    CollectionRecord* r = findLocked(id);
    if (!r)
        return;
    // Walks all members for the one path; for many paths addFontsToCollection builds a key set
    // instead.
    if (std::any_of(r->fonts.begin(), r->fonts.end(), [&](const std::string& m) { return looselyEqual(m, path); }))
        return;
    r->fonts.push_back(path);
    requestWriteLocked();
}

// Returns how many paths were really added, which leaves out empty ones and those already present.
// Unknown ids give 0, and a write is requested only when something was added.
int64_t CollectionStore::addFontsToCollection(const std::string& id, const std::vector<std::string>& paths)
{
    if (paths.empty() || id.empty())
        return 0;
    std::lock_guard lock(m_mutex);
    CollectionRecord* r = findLocked(id);
    if (!r)
        return 0;
    MemberKeys members(r->fonts);
    const int64_t added = addMembers(*r, members, paths);
    if (added)
        requestWriteLocked();
    return added;
}

// Gives the results of calling mergeCollection for each entry in turn, so an entry sees what the
// earlier ones added or renamed. The lock is held throughout, which keeps the positions in both
// indexes valid: this method only appends to the list and never erases from it.
std::vector<std::string> CollectionStore::mergeCollections(const std::vector<CollectionMerge>& merges)
{
    std::vector<std::string> ids;
    ids.reserve(merges.size());
    std::lock_guard lock(m_mutex);
    // Positions, not pointers: the list grows as collections are added.
    std::unordered_map<std::string, std::size_t> byId;
    std::unordered_map<std::string, std::size_t> byFoldedName;  // the first collection of each name
    byId.reserve(m_collections.size() + merges.size());
    byFoldedName.reserve(m_collections.size() + merges.size());
    // The first collection in list order of a folded name, as a walk of the
    // list finds it.
    const auto indexName = [&](std::size_t at) {
        const auto [it, added] = byFoldedName.emplace(lowerAscii(m_collections[at].name), at);
        if (!added && at < it->second)
            it->second = at;
    };
    const auto indexAt = [&](std::size_t at) {
        // emplace keeps the first position of a repeated id, the same choice findLocked makes.
        byId.emplace(m_collections[at].id, at);
        indexName(at);
    };
    // An entry may be stale, since a rename adds the new name but does not remove the old one. The
    // name is therefore checked against the record before the position is trusted.
    const auto findByName = [&](const std::string& folded) -> std::optional<std::size_t> {
        const auto it = byFoldedName.find(folded);
        if (it == byFoldedName.end())
            return std::nullopt;
        if (lowerAscii(m_collections[it->second].name) == folded)
            return it->second;
        // That collection was renamed meanwhile: walk the list once more.
        for (std::size_t at = 0; at < m_collections.size(); ++at)
            if (lowerAscii(m_collections[at].name) == folded) {
                // Repairs the entry, so the next search for this name needs no walk. When no
                // collection has the name any more, the entry is dropped below.
                it->second = at;
                return at;
            }
        byFoldedName.erase(it);
        return std::nullopt;
    };
    for (std::size_t at = 0; at < m_collections.size(); ++at)
        indexAt(at);
    bool changed = false;
    for (const CollectionMerge& m : merges) {
        std::string id;
        if (!m.name.empty()) {
            // An entry without an id skips the id lookup and is matched by name alone.
            const auto known = m.id.empty() ? byId.end() : byId.find(m.id);
            if (known != byId.end()) {
                CollectionRecord& r = m_collections[known->second];
                r.name = m.name;
                if (!m.icon.empty())
                    r.icon = m.icon;
                if (!m.color.empty())
                    r.color = m.color;
                if (!m.parentId.empty())
                    r.parentId = m.parentId;
                // A renamed collection is found by its new name as well.
                indexName(known->second);
                id = m.id;
            } else if (const auto named = findByName(lowerAscii(m.name))) {
                id = m_collections[*named].id;
            } else {
                CollectionRecord rec;
                rec.id = m.id.empty() ? newCollectionIdLocked(false) : m.id;
                rec.name = m.name;
                rec.icon = m.icon.empty() ? "folder" : m.icon;
                rec.color = m.color.empty() ? "#ea580c" : m.color;
                rec.parentId = m.parentId;
                m_collections.push_back(std::move(rec));
                // Indexed at once, so a later entry with the same id or name finds this collection
                // instead of adding another.
                indexAt(m_collections.size() - 1);
                id = m_collections.back().id;
            }
            changed = true;
        }
        // The project fields go to the collection the merge ended at, which after a match by name
        // is not the one m.id names. For a nameless entry `id` is empty and m.id is used. This is
        // a reference to `id`, so it must be used before `id` is moved into the result.
        const std::string& projectOf = id.empty() ? m.id : id;
        if (const auto it = byId.find(projectOf); it != byId.end()) {
            m_collections[it->second].clientName = m.clientName;
            m_collections[it->second].isProjectSet = m.isProjectSet;
            changed = true;
        }
        ids.push_back(std::move(id));
    }
    if (changed)
        requestWriteLocked();
    return ids;
}

// Entries with an empty or unknown id, or without paths, are skipped. The total covers all
// collections, and at most one write is requested for the whole batch.
int64_t CollectionStore::addFontsToCollections(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& additions)
{
    std::lock_guard lock(m_mutex);
    std::unordered_map<std::string, std::size_t> byId;
    byId.reserve(m_collections.size());
    for (std::size_t at = 0; at < m_collections.size(); ++at)
        byId.emplace(m_collections[at].id, at);
    // Key sets by position in m_collections, built when a collection first gets paths. If an id
    // comes twice in `additions`, the second list is tested against the same set and so sees what
    // the first one added. The positions stay valid because no collection is added or removed
    // here.
    std::unordered_map<std::size_t, MemberKeys> members;
    int64_t added = 0;
    for (const auto& [id, paths] : additions) {
        const auto it = id.empty() || paths.empty() ? byId.end() : byId.find(id);
        if (it == byId.end())
            continue;
        CollectionRecord& r = m_collections[it->second];
        auto keys = members.find(it->second);
        if (keys == members.end())
            keys = members.emplace(it->second, MemberKeys(r.fonts)).first;
        added += addMembers(r, keys->second, paths);
    }
    if (added)
        requestWriteLocked();
    return added;
}

void CollectionStore::removeFontFromCollection(const std::string& id, const std::string& path)
{
    std::lock_guard lock(m_mutex);
    CollectionRecord* r = findLocked(id);
    if (!r)
        return;
    // Takes out the first matching member only; removeFontsFromCollection takes out every match.
    const auto it =
        std::find_if(r->fonts.begin(), r->fonts.end(), [&](const std::string& m) { return looselyEqual(m, path); });
    if (it == r->fonts.end())
        return;
    r->fonts.erase(it);
    requestWriteLocked();
}

int64_t CollectionStore::removeFontsFromCollection(const std::string& id, const std::vector<std::string>& paths)
{
    if (paths.empty() || id.empty())
        return 0;
    std::lock_guard lock(m_mutex);
    CollectionRecord* r = findLocked(id);
    if (!r)
        return 0;
    const std::size_t before = r->fonts.size();
    for (const std::string& path : paths) {
        if (path.empty())
            continue;
        const std::string key = Kernova::Platform::pathKey(path);
        std::erase_if(r->fonts, [&](const std::string& m) { return keysEqual(Kernova::Platform::pathKey(m), key); });
    }
    // Counted from the change in size, not from the number of paths: a path given twice is not
    // counted twice, and one path that equals two members counts 2.
    const auto removed = static_cast<int64_t>(before - r->fonts.size());
    if (removed)
        requestWriteLocked();
    return removed;
}

// --- Favourites ---

bool CollectionStore::favoriteIndexOfLocked(const std::string& path, std::size_t from, std::size_t& index) const
{
    const std::string key = Kernova::Platform::pathKey(path);
    for (std::size_t i = from; i < m_favoriteKeys.size(); ++i) {
        if (keysEqual(m_favoriteKeys[i], key)) {
            index = i;
            return true;
        }
    }
    return false;
}

// Answers from the two hash indexes without walking the list, by the same rule as
// MemberKeys::contains. It tells whether a favourite exists, not where; favoriteIndexOfLocked
// gives the position.
bool CollectionStore::hasFavoriteLocked(const std::string& path) const
{
    if (path.empty())
        return false;
    const std::string key = Kernova::Platform::pathKey(path);
    if (m_favoriteKeySet.count(key))
        return true;
    return namesGoogleFontsFile(key) && m_favoriteGoogleNames.count(fileNameOf(key));
}

// Does not look for duplicates; callers check first. The key is pushed even when empty, so that
// m_favorites and m_favoriteKeys keep the same length and order, but an empty key stays out of the
// lookup indexes.
void CollectionStore::appendFavoriteLocked(const std::string& path)
{
    m_favorites.push_back(path);
    m_favoriteKeys.push_back(Kernova::Platform::pathKey(path));
    const std::string& key = m_favoriteKeys.back();
    if (key.empty())
        return;
    m_favoriteKeySet.insert(key);
    if (namesGoogleFontsFile(key))
        m_favoriteGoogleNames.insert(fileNameOf(key));
}

void CollectionStore::clearFavoritesLocked()
{
    m_favorites.clear();
    m_favoriteKeys.clear();
    m_favoriteKeySet.clear();
    m_favoriteGoogleNames.clear();
}

// Undoes appendFavoriteLocked for a valid index. The lookup indexes come first, because `key`
// refers to the element of m_favoriteKeys that the last line erases.
void CollectionStore::eraseFavoriteLocked(std::size_t index)
{
    const std::string& key = m_favoriteKeys[index];
    if (!key.empty()) {
        // Erases through an iterator to drop a single copy; erasing by value would drop all equal
        // entries of the multiset, while other favourites may still need theirs. The find must
        // succeed, which holds as long as every non-empty key was indexed when it was added.
        m_favoriteKeySet.erase(m_favoriteKeySet.find(key));
        if (namesGoogleFontsFile(key))
            m_favoriteGoogleNames.erase(m_favoriteGoogleNames.find(fileNameOf(key)));
    }
    m_favorites.erase(m_favorites.begin() + static_cast<std::ptrdiff_t>(index));
    m_favoriteKeys.erase(m_favoriteKeys.begin() + static_cast<std::ptrdiff_t>(index));
}

bool CollectionStore::removeFavoritesEqualLocked(const std::string& path)
{
    bool removed = false;
    std::size_t i = 0;
    // Spares the linear search when the path is no favourite, the quick way out for large batches.
    if (!hasFavoriteLocked(path))
        return false;
    // After an erase the next favourite moves into position i, so the search goes on at i and not
    // at i + 1. `from` is passed by value, which lets i serve as both start and result.
    while (favoriteIndexOfLocked(path, i, i)) {
        eraseFavoriteLocked(i);
        removed = true;
    }
    return removed;
}

bool CollectionStore::isFavorite(const std::string& path) const
{
    if (path.empty())
        return false;
    std::lock_guard lock(m_mutex);
    return hasFavoriteLocked(path);
}

void CollectionStore::setFavorite(const std::string& path, bool on)
{
    setFavorites({path}, on);
}

// The whole batch runs under one lock and requests at most one write, and none when every path
// already was in the wanted state.
void CollectionStore::setFavorites(const std::vector<std::string>& paths, bool on)
{
    if (paths.empty())
        return;
    std::lock_guard lock(m_mutex);
    bool changed = false;
    for (const std::string& path : paths) {
        if (path.empty())
            continue;
        if (on && !hasFavoriteLocked(path)) {
            appendFavoriteLocked(path);
            changed = true;
        } else if (!on) {
            // The call stands left of ||, so it runs even when `changed` is already true; the
            // other way round, only the first successful removal would take place.
            changed = removeFavoritesEqualLocked(path) || changed;
        }
    }
    if (changed)
        requestWriteLocked();
}

void CollectionStore::toggleFavorite(const std::string& path)
{
    if (path.empty())
        return;
    std::lock_guard lock(m_mutex);
    std::size_t index = 0;
    // Removes the first equal favourite only, whereas setFavorites with `on` false removes all of
    // them.
    if (favoriteIndexOfLocked(path, 0, index))
        eraseFavoriteLocked(index);
    else
        appendFavoriteLocked(path);
    requestWriteLocked();
}

bool CollectionStore::isFamilyFavorite(const std::string& family) const
{
    if (family.empty())
        return false;
    std::lock_guard lock(m_mutex);
    return m_favoriteFamilies.count(lowerAscii(family)) > 0;
}

// Records the family name alone, folded with lowerAscii as isFamilyFavorite looks it up; the files
// of the family are not touched.
void CollectionStore::addFavoriteFamily(const std::string& family)
{
    if (family.empty())
        return;
    std::lock_guard lock(m_mutex);
    m_favoriteFamilies.insert(lowerAscii(family));
    requestWriteLocked();
}

void CollectionStore::setFamilyFavorite(const std::string& family, const std::vector<std::string>& paths, bool on)
{
    setFamilyFavorites({FamilyFavoriteUpdate{family, paths}}, on);
}

// Switches each family name together with the files of its styles. An update with an empty family
// name still applies to its paths.
void CollectionStore::setFamilyFavorites(const std::vector<FamilyFavoriteUpdate>& updates, bool on)
{
    std::lock_guard lock(m_mutex);
    bool changed = false;
    for (const FamilyFavoriteUpdate& update : updates) {
        const std::string family = lowerAscii(update.family);
        if (on) {
            if (!family.empty() && m_favoriteFamilies.insert(family).second)
                changed = true;
            for (const std::string& path : update.paths) {
                if (!path.empty() && !hasFavoriteLocked(path)) {
                    appendFavoriteLocked(path);
                    changed = true;
                }
            }
            continue;
        }
        if (!family.empty() && m_favoriteFamilies.erase(family))
            changed = true;
        for (const std::string& path : update.paths)
            if (!path.empty())
                changed = removeFavoritesEqualLocked(path) || changed;
        if (!family.empty()) {
            // Entries of the older "family:<name>" form name a whole family.
            const std::string whole = "family:" + family;
            // i moves on only when nothing was erased, as erasing brings the next entry to i. For
            // the family "Inter" this takes out an entry "Family:Inter" as well.
            for (std::size_t i = 0; i < m_favorites.size();) {
                if (equalsIgnoringAsciiCase(m_favorites[i], whole)) {
                    eraseFavoriteLocked(i);
                    changed = true;
                } else {
                    ++i;
                }
            }
        }
    }
    if (changed)
        requestWriteLocked();
}

void CollectionStore::clearFavorites()
{
    std::lock_guard lock(m_mutex);
    clearFavoritesLocked();
    m_favoriteFamilies.clear();
    requestWriteLocked();
}

// Empties collections and favourites only; watched folders, window placement and preferences stay.
void CollectionStore::clearLibrary()
{
    std::lock_guard lock(m_mutex);
    m_collections.clear();
    clearFavoritesLocked();
    m_favoriteFamilies.clear();
    requestWriteLocked();
}

// --- Vault folders ---

std::string CollectionStore::vaultPath(std::string ConfigSettings::*field, const char* defaultName) const
{
    std::string custom;
    {
        // Held only to copy the setting, so the storage check and the logging below do not block
        // other users of the store.
        std::lock_guard lock(m_mutex);
        custom = m_settings.*field;
    }
    if (!custom.empty()) {
        // A custom folder is used only when it is absolute and on real
        // storage: a relative path would follow the working folder.
        if (fs::path(custom).is_absolute() && !Kernova::Platform::isOnPseudoFileSystem(custom))
            return custom;
        // Asked for every folder a scan walks: each refused value is told once.
        static std::mutex toldMutex;
        static std::set<std::string> told;
        bool first = false;
        {
            std::lock_guard toldLock(toldMutex);
            // The folder name is part of the entry, so the same refused value set for both
            // Quarantine and Reports is reported once for each.
            first = told.insert(custom + '\n' + defaultName).second;
        }
        if (first)
            logWarn("CollectionStore: the custom folder " + custom + " is not an absolute folder on real storage; the "
                    + defaultName + " folder of the data folder is used");
    }
    const std::string dir = dataDirectory();
    if (dir.empty())
        return {};
    return (fs::path(dir) / defaultName).string();
}

// Tries the folder vaultPath gives and, if it cannot be made, for example because a file has that
// name, uses the default below the data folder. Without a data folder the bare default name is
// returned, so the callers here never get an empty string, unlike from vaultPath.
std::string CollectionStore::vaultDirectory(std::string ConfigSettings::*field, const char* defaultName)
{
    // Created here, when a caller is about to use it, and never at start-up.
    std::error_code ec;
    const std::string folder = vaultPath(field, defaultName);
    if (folder.empty())
        return defaultName;
    fs::create_directories(folder, ec);
    // The test is on the folder itself, because create_directories also returns false when the
    // folder already existed.
    if (fs::is_directory(folder, ec))
        return folder;
    const std::string dir = dataDirectory();
    if (dir.empty())
        return defaultName;
    const fs::path fallback = fs::path(dir) / defaultName;
    fs::create_directories(fallback, ec);
    return fallback.string();
}

std::string CollectionStore::getManagedFontsDirectory()
{
    return vaultDirectory(&ConfigSettings::customManagedDir, "ManagedFonts");
}

std::string CollectionStore::getQuarantineDirectory()
{
    return vaultDirectory(&ConfigSettings::customQuarantineDir, "Quarantine");
}

std::string CollectionStore::getReportsDirectory()
{
    return vaultDirectory(&ConfigSettings::customReportsDir, "Reports");
}

std::string CollectionStore::getDuplicatesDirectory()
{
    return vaultDirectory(&ConfigSettings::customDuplicatesDir, "Duplicates_Backup");
}

std::string CollectionStore::quarantineLocation() const
{
    return vaultPath(&ConfigSettings::customQuarantineDir, "Quarantine");
}

std::string CollectionStore::reportsLocation() const
{
    return vaultPath(&ConfigSettings::customReportsDir, "Reports");
}

std::string CollectionStore::duplicatesLocation() const
{
    return vaultPath(&ConfigSettings::customDuplicatesDir, "Duplicates_Backup");
}

void CollectionStore::setCustomDuplicatesDir(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    // Stored as given: vaultPath judges it at each use, and an empty value brings the default
    // folder back. No folder is created and no existing file is moved.
    m_settings.customDuplicatesDir = path;
    requestWriteLocked();
}

// Looks for known name fragments first, then compares with the current vault folders. The managed
// fonts folder is not among those compared. The store mutex must not be held, since vaultPath
// takes it.
bool CollectionStore::isInternalStoragePath(const std::string& path)
{
    std::string s = lowerAscii(path);
    std::replace(s.begin(), s.end(), '\\', '/');
    // These are matched as substrings of the lowered path with forward slashes, so a new marker
    // must be written that way too. "D:\Fonts\Quarantine_Vault\a.ttf" becomes
    // "d:/fonts/quarantine_vault/a.ttf" and matches "/quarantine_vault". A marker without a
    // leading slash also matches in the middle of a name.
    static const char* const kMarkers[] = {".original.bak",
                                           ".kernova_meta.json",
                                           "kernova/virorizoduz/quarantine",
                                           "velmora/virorizoduz/quarantine",
                                           "/quarantine_vault",
                                           "kernova/virorizoduz/reports",
                                           "velmora/virorizoduz/reports",
                                           "kernova/virorizoduz/duplicates",
                                           "velmora/virorizoduz/duplicates",
                                           "/duplicates_vault",
                                           "duplicates_backup"};
    for (const char* marker : kMarkers)
        if (s.find(marker) != std::string::npos)
            return true;
    // The vault folders themselves, by whole path components.
    for (const std::string& folder : {vaultPath(&ConfigSettings::customQuarantineDir, "Quarantine"),
                                      vaultPath(&ConfigSettings::customDuplicatesDir, "Duplicates_Backup"),
                                      vaultPath(&ConfigSettings::customReportsDir, "Reports")})
        if (!folder.empty() && Kernova::Platform::isSameOrInside(path, folder))
            return true;
    return false;
}
