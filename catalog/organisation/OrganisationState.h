#pragma once

#include "catalog/organisation/FileTags.h"
#include "catalog/organisation/OrganisationLists.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class CollectionStore;
class CollectionExporter;

// What the organisation members keep: the store they use, the collapsed
// collections, the tags of the files and the lists they last built
// (catalog/organisation/).
struct OrganisationState {
    CollectionStore* m_collectionStore = nullptr;
    CollectionExpansion collectionExpansion;
    FileTags fileTags;
    // Bumped by every membership and favourite change; part of the cache key
    // of the collection views.
    int pathListRevision = 0;
    std::shared_ptr<CollectionExporter> collectionExporter;  // shared: the type is complete only where used
    // The collection tree and the tag list as `collections` and `userTags`
    // last built them; marked stale before each change is announced.
    mutable StaleList collectionsList;
    mutable StaleList userTagsList;
};
