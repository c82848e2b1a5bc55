#pragma once

#include "catalog/organisation/FileTags.h"
#include "catalog/organisation/OrganisationLists.h"

#include <QVariantList>

#include <functional>
#include <memory>

class CollectionStore;
class CollectionExporter;

// What the organisation members keep: the store they use, the collapsed
// collections, the tags of the files, the revision of the path lists and
// the lists the sidebar last read (catalog/organisation/).
class CatalogOrganisation {
public:
    CatalogOrganisation();
    ~CatalogOrganisation();

    // The store set; null when none was.
    void setStore(CollectionStore* store) { m_store = store; }
    CollectionStore* store() const { return m_store; }

    CollectionExpansion& expansion() { return m_expansion; }
    const CollectionExpansion& expansion() const { return m_expansion; }
    FileTags& fileTags() { return m_fileTags; }
    const FileTags& fileTags() const { return m_fileTags; }

    // A membership or a favourite changed: the collection views' cache key moves.
    void pathListsChanged() { ++m_pathListRevision; }
    int pathListRevision() const { return m_pathListRevision; }

    // The exporter of collection drags, made by `make` on first use.
    CollectionExporter& exporter(const std::function<std::shared_ptr<CollectionExporter>()>& make);

    // The collection tree and the tag list as `collections` and `userTags`
    // last built them (by `build`, once after each mark). They are marked
    // stale before each change is announced, so a view reading them on the
    // signal never gets the old list.
    void markCollectionsStale() const { m_collections.markStale(); }
    void markUserTagsStale() const { m_userTags.markStale(); }
    bool userTagsStale() const { return m_userTags.isStale(); }
    const QVariantList& collections(const std::function<QVariantList()>& build) const
    {
        return m_collections.read(build);
    }
    const QVariantList& userTags(const std::function<QVariantList()>& build) const { return m_userTags.read(build); }

private:
    CollectionStore* m_store = nullptr;
    CollectionExpansion m_expansion;
    FileTags m_fileTags;
    int m_pathListRevision = 0;
    std::shared_ptr<CollectionExporter> m_exporter;  // shared: the type is complete only where used
    mutable StaleList m_collections;
    mutable StaleList m_userTags;
};
