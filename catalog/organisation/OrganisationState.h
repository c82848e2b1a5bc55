#pragma once

#include "catalog/organisation/FileTags.h"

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
    QSet<QString> collapsedCollectionIds;
    FileTags fileTags;
    // Bumped by every membership and favourite change; part of the cache key
    // of the collection views.
    int pathListRevision = 0;
    std::shared_ptr<CollectionExporter> collectionExporter;  // shared: the type is complete only where used
    // The collection tree as `collections` last built it; rebuilt on the
    // next read after collectionsChanged.
    mutable bool collectionsDirty = true;
    mutable QVariantList collectionsCache;
    // The tag list as `userTags` last built it; every userTagsChanged marks
    // it for rebuilding on the next read.
    mutable bool userTagsDirty = true;
    mutable QVariantList userTagsCache;
};
