/*
 * Answers questions about the collection hierarchy from a flat list of records linked by parent
 * ids. buildCollectionTree indexes the records by id and parent, then walks down from the top
 * level and emits one entry per collection reached. The move check goes the other way, from the
 * target up through its parents, and subCollectionMembers rescans the records for each parent it
 * visits. Stored links may loop, so the walks carry a visited set or a step limit. tagIdForName
 * stands apart and works on text alone.
 */
#include "catalog/organisation/CollectionTree.h"

#include "platform/AsciiText.h"

#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace {

// Holds pointers into the caller's records, so that vector must neither change nor go away while
// the index is in use.
struct Index {
    std::unordered_map<std::string, const CollectionRecord*> byId;
    std::vector<std::string> topLevel;
    std::unordered_map<std::string, std::vector<std::string>> children;
};

Index indexRecords(const std::vector<CollectionRecord>& records)
{
    Index index;
    for (const CollectionRecord& r : records)
        if (!r.id.empty())
            index.byId.emplace(r.id, &r);
    for (const CollectionRecord& r : records) {
        const auto it = index.byId.find(r.id);
        // emplace kept the first record of a repeated id, so a later one fails the pointer test
        // and is dropped. The empty-id test has to come first: such ids are not in byId and the
        // iterator would be end().
        if (r.id.empty() || it->second != &r)
            continue;
        if (r.parentId.empty() || !index.byId.count(r.parentId))
            index.topLevel.push_back(r.id);
        else
            index.children[r.parentId].push_back(r.id);
    }
    return index;
}

}  // namespace

std::vector<CollectionTreeEntry> buildCollectionTree(const std::vector<CollectionRecord>& records,
                                                     const std::set<std::string>& collapsedIds)
{
    const Index index = indexRecords(records);
    std::vector<CollectionTreeEntry> out;
    std::unordered_set<std::string> visited;

    // Distinct members of a collection and its descendants, with a guard of
    // its own against loops.
    std::function<void(const std::string&, std::unordered_set<std::string>&, std::unordered_set<std::string>&)>
        gather = [&](const std::string& id, std::unordered_set<std::string>& paths,
                     std::unordered_set<std::string>& seen) {
            if (!seen.insert(id).second)
                return;
            for (const std::string& p : index.byId.at(id)->fonts)
                paths.insert(p);
            const auto kids = index.children.find(id);
            if (kids != index.children.end())
                for (const std::string& child : kids->second)
                    gather(child, paths, seen);
        };

    std::function<void(const std::string&, int)> visit = [&](const std::string& id, int depth) {
        if (!visited.insert(id).second)
            return;
        const CollectionRecord& r = *index.byId.at(id);
        const auto kids = index.children.find(id);
        const bool hasChildren = kids != index.children.end() && !kids->second.empty();
        CollectionTreeEntry e;
        e.id = r.id;
        e.name = r.name;
        e.icon = r.icon;
        e.color = r.color;
        e.parentId = r.parentId;
        e.depth = depth;
        e.hasChildren = hasChildren;
        // Collapsing changes this flag alone; the descendants of a collapsed collection are still
        // listed.
        e.isExpanded = !collapsedIds.count(r.id);
        std::unordered_set<std::string> paths;
        std::unordered_set<std::string> seen;
        gather(id, paths, seen);
        // With members x and y here and y and z in a child, count is 3 and ownCount is 2.
        e.count = static_cast<int>(paths.size());
        e.ownCount = static_cast<int>(r.fonts.size());
        e.isSmart = r.isSmart;
        e.isActive = r.isActive;
        out.push_back(std::move(e));
        // Entries at depth 6 are the last ones listed; they keep hasChildren true though their
        // children get no entry.
        if (hasChildren && depth < kMaxCollectionTreeDepth)
            for (const std::string& child : kids->second)
                visit(child, depth + 1);
    };
    for (const std::string& id : index.topLevel)
        visit(id, 0);
    return out;
}

bool canReparentCollection(const std::vector<CollectionRecord>& records, const std::string& collectionId,
                           const std::string& targetParentId)
{
    const std::string& id = collectionId;
    const std::string& target = targetParentId;
    if (id.empty() || target == id)
        return false;
    std::unordered_map<std::string, std::string> parentOf;
    for (const CollectionRecord& r : records)
        parentOf[r.id] = r.parentId;
    const auto self = parentOf.find(id);
    if (self == parentOf.end())
        return false;
    // Moving to the top level is a change only for a collection with a stored parent.
    if (target.empty())
        return !self->second.empty();
    if (target == self->second || !parentOf.count(target))
        return false;
    std::string current = target;
    // Climbs from the target: with C under B under A, moving A under C visits C, B, A and is
    // refused. The bound ends the climb when the links above form a loop without the collection;
    // the move is then allowed.
    for (int step = 0; step < 200; ++step) {
        if (current == id)
            return false;  // the target is the collection itself or below it
        const auto it = parentOf.find(current);
        if (it == parentOf.end() || it->second.empty() || it->second == current)
            return true;
        current = it->second;
    }
    return true;
}

std::vector<std::string> subCollectionMembers(const std::vector<CollectionRecord>& records,
                                              const std::string& collectionId)
{
    std::vector<std::string> out;
    // Starting with the collection's own id keeps its own members out even when a loop leads back
    // to it.
    std::unordered_set<std::string> visited{collectionId};
    std::function<void(const std::string&)> walk = [&](const std::string& parentId) {
        for (const CollectionRecord& r : records) {
            if (r.parentId != parentId || !visited.insert(r.id).second)
                continue;
            out.insert(out.end(), r.fonts.begin(), r.fonts.end());
            walk(r.id);
        }
    };
    walk(collectionId);
    return out;
}

std::string tagIdForName(const std::string& name)
{
    const auto first = name.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos)
        return {};
    const auto last = name.find_last_not_of(" \t\r\n\f\v");
    std::string id;
    for (char c : name.substr(first, last - first + 1)) {
        c = Kernova::Text::lowerAscii(c);
        const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        const char out = keep ? c : '-';
        // "Sans & Serif!" gives "sans-serif-": the space, the ampersand and the next space merge
        // into one dash, and a dash at the end stays.
        if (out == '-' && !id.empty() && id.back() == '-')
            continue;
        id.push_back(out);
    }
    return id;
}
