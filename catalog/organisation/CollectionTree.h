#pragma once

#include "library/organisation/CollectionStore.h"

#include <set>
#include <string>
#include <vector>

// One listed collection of the sidebar tree.
struct CollectionTreeEntry {
    std::string id;
    std::string name;
    std::string icon;
    std::string color;
    std::string parentId;  // as stored; may name a collection that is gone
    int depth = 0;
    bool hasChildren = false;
    bool isExpanded = true;
    int count = 0;     // distinct member paths of the collection and all its descendants
    int ownCount = 0;  // member paths stored in the collection itself
    bool isSmart = false;
    bool isActive = false;
};

// The deepest depth listed; deeper collections still count in their
// ancestors' `count`.
constexpr int kMaxCollectionTreeDepth = 6;

// The collections in tree order (pre-order, store order among siblings). A
// collection whose parent is missing is listed at the top; collections whose
// parents form a loop are not reachable and not listed.
std::vector<CollectionTreeEntry> buildCollectionTree(const std::vector<CollectionRecord>& records,
                                                     const std::set<std::string>& collapsedIds);

// Whether `collectionId` may move under `targetParentId` (empty: to the top
// level): not onto itself, not where it already is, not under a collection
// that does not exist, and not under one of its own descendants.
bool canReparentCollection(const std::vector<CollectionRecord>& records, const std::string& collectionId,
                           const std::string& targetParentId);

// The member paths of the collection's descendants at any depth, each
// descendant once even when stored parent links form a loop.
std::vector<std::string> subCollectionMembers(const std::vector<CollectionRecord>& records,
                                              const std::string& collectionId);

// A user tag's id from its name: trimmed, lower case, every character but
// a-z, 0-9, "_" and "-" turned into "-", runs of "-" made one. Empty for a
// blank name.
std::string tagIdForName(const std::string& name);
