#pragma once
// The watched folders' own state in the catalogue: the services the folder
// work runs on, the folders being removed and those expanded in the
// sidebar, the sidebar's folder tree (built and cached here), whether a
// library scan runs, and the flag that stops scans. Plain C++, safe from
// any thread. The catalogue model owns one; its folder members start the
// scans, return their results and tell the views
// (catalog/folders/FontCatalogModelFolders.cpp).
#include "catalog/folders/FolderServices.h"

#include <QMutex>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class DirectoryWatcher;
namespace Kernova {
class FontDatabase;
}

class WatchedFolders {
public:
    WatchedFolders();
    // Stops the scans still running at their next file.
    ~WatchedFolders();
    WatchedFolders(const WatchedFolders&) = delete;
    WatchedFolders& operator=(const WatchedFolders&) = delete;

    void setServices(const CatalogFolderServices& services);
    // The services given, else the process-wide ones; shared, so a task
    // holds what it uses.
    std::shared_ptr<const CatalogFolderServices> services() const;

    // The flag scans poll between files; tasks hold a copy. cancelRuns sets
    // it for good (the model is stopping).
    std::shared_ptr<std::atomic<bool>> cancelFlag() const { return m_cancel; }
    void cancelRuns() { m_cancel->store(true); }

    // A rescan or system scan; beginScan is false when one already runs.
    bool beginScan() { return !m_scanning.exchange(true); }
    void endScan() { m_scanning.store(false); }
    bool isScanning() const { return m_scanning.load(); }

    // Folders (their keys) on their way out: the tree leaves them out.
    void markRemovalPending(const QString& key);
    void clearRemovalPending(const QString& key);
    // Sidebar expansion by folder key.
    void toggleExpansion(const QString& key);
    bool isExpanded(const QString& key) const;

    // The sidebar's folder tree over the listed folders, with their font
    // counts from `db`; built again only after markTreeStale.
    QVariantList tree(const std::vector<std::string>& listed, Kernova::FontDatabase& db);
    // Builds the tree now and keeps it.
    void refreshTree(const std::vector<std::string>& listed, Kernova::FontDatabase& db);
    void markTreeStale();

private:
    QVariantList buildTree(const std::vector<std::string>& listed, Kernova::FontDatabase& db) const;

    std::shared_ptr<const CatalogFolderServices> m_services;  // null: the process-wide ones
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> m_scanning{false};
    // Guards m_services, m_pendingRemoval and m_expanded (the tree may be
    // built on the start-up worker as well as on the GUI thread).
    mutable QMutex m_stateMutex;
    QSet<QString> m_pendingRemoval;
    QSet<QString> m_expanded;
    // Guards the tree cache and its stale flag.
    mutable QMutex m_treeMutex;
    QVariantList m_treeCache;
    bool m_treeStale = true;
};
