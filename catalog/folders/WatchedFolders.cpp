/*
 * Holds the state behind the sidebar's folder tree and builds that tree as a flat list of rows.
 * Calls that change the pending or expanded folders touch only their sets, so a change shows once
 * markTreeStale is followed by tree(), or once refreshTree runs. A build copies both sets under
 * the state mutex, then reads the database and the folders with no lock held, and the result is
 * stored under the tree mutex. The two mutexes are never held together here, so they need no
 * locking order.
 */
#include "catalog/folders/WatchedFolders.h"

#include "catalog/folders/FolderPaths.h"
#include "db/FontDatabase.h"
#include "library/DirectoryWatcher.h"

#include <QDateTime>
#include <QDir>
#include <QMutexLocker>
#include <QVariantMap>

#include <functional>

using namespace CatalogFolders;

namespace {

// The local static is built on the first call, and C++ makes that safe when several threads arrive
// at once.
const std::shared_ptr<const CatalogFolderServices>& processServices()
{
    static const auto services = std::make_shared<const CatalogFolderServices>();
    return services;
}

}  // namespace

WatchedFolders::WatchedFolders() = default;

WatchedFolders::~WatchedFolders()
{
    // This only raises the flag and waits for nothing. A task still running holds its own shared
    // pointer to the flag, so it can go on polling after this object is gone.
    cancelRuns();
}

void WatchedFolders::setServices(const CatalogFolderServices& services)
{
    // The copy is made before the lock, which then covers just the pointer change. Tasks that
    // already took the earlier set keep it alive until they let go.
    auto given = std::make_shared<const CatalogFolderServices>(services);
    QMutexLocker lock(&m_stateMutex);
    m_services = std::move(given);
}

std::shared_ptr<const CatalogFolderServices> WatchedFolders::services() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_services ? m_services : processServices();
}

void WatchedFolders::markRemovalPending(const QString& key)
{
    QMutexLocker lock(&m_stateMutex);
    m_pendingRemoval.insert(key);
}

void WatchedFolders::clearRemovalPending(const QString& key)
{
    QMutexLocker lock(&m_stateMutex);
    m_pendingRemoval.remove(key);
}

void WatchedFolders::toggleExpansion(const QString& key)
{
    QMutexLocker lock(&m_stateMutex);
    // remove() returns true when the key was there, so one lookup does both directions: the first
    // call expands the folder, the second collapses it.
    if (!m_expanded.remove(key))
        m_expanded.insert(key);
}

bool WatchedFolders::isExpanded(const QString& key) const
{
    QMutexLocker lock(&m_stateMutex);
    return m_expanded.contains(key);
}

void WatchedFolders::markTreeStale()
{
    QMutexLocker lock(&m_treeMutex);
    m_treeStale = true;
}

QVariantList WatchedFolders::tree(const std::vector<std::string>& listed, Kernova::FontDatabase& db)
{
    {
        QMutexLocker lock(&m_treeMutex);
        // An empty cache counts as not built, so a listing that gives no rows is built again at
        // each call.
        if (!m_treeStale && !m_treeCache.isEmpty())
            return m_treeCache;
    }
    // The build runs unlocked because it queries the database and looks at folders, which may be
    // slow. Two threads may therefore build at once, and the last to finish sets the cache.
    QVariantList built = buildTree(listed, db);
    QMutexLocker lock(&m_treeMutex);
    m_treeCache = built;
    m_treeStale = false;
    return built;
}

void WatchedFolders::refreshTree(const std::vector<std::string>& listed, Kernova::FontDatabase& db)
{
    QVariantList built = buildTree(listed, db);
    QMutexLocker lock(&m_treeMutex);
    m_treeCache = std::move(built);
    m_treeStale = false;
}

QVariantList WatchedFolders::buildTree(const std::vector<std::string>& listed, Kernova::FontDatabase& db) const
{
    QSet<QString> pending;
    QSet<QString> expanded;
    {
        // Copies taken together give the whole walk one view of both sets, even if a folder is
        // toggled meanwhile.
        QMutexLocker lock(&m_stateMutex);
        pending = m_pendingRemoval;
        expanded = m_expanded;
    }
    struct Folder {
        QString clean;
        QString key;
    };
    std::vector<Folder> folders;
    for (const std::string& f : listed) {
        const QString clean = cleanFolderPath(QString::fromStdString(f));
        if (!clean.isEmpty())
            folders.push_back({clean, folderKey(clean)});
    }
    std::vector<Folder> roots;
    QSet<QString> rootKeys;
    // Picks the top-level rows. With /a, /a/b and /c listed, /a and /c become roots, while /a/b is
    // below /a and is left to be reached through it. A folder listed twice is taken once, by its
    // key.
    for (const Folder& f : folders) {
        if (pending.contains(f.key) || rootKeys.contains(f.key))
            continue;
        bool nested = false;
        for (const Folder& other : folders)
            nested = nested || (other.clean != f.clean && isBelowFolder(f.key, other.key));
        if (nested)
            continue;
        rootKeys.insert(f.key);
        roots.push_back(f);
    }

    // One time for the whole walk, so all subfolder lookups work from the same moment.
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    QVariantList tree;
    // A std::function, because the lambda has to call itself. It appends a folder before its
    // subfolders, so list order and depth together describe the tree.
    std::function<void(const QString&, int)> add = [&](const QString& path, int depth) {
        const QString key = folderKey(path);
        // Leaving before the row is added drops the folder's whole branch as well.
        if (pending.contains(key))
            return;
        const int count = db.getFontCountForFolder(path.toStdString(), false);
        const bool online = isFolderAvailable(path);
        // An unavailable folder is not listed, so its row reports no children and the walk stops
        // there.
        const QStringList subfolders = online ? cachedSubfolders(path, key, now) : QStringList();
        const bool isExpanded = expanded.contains(key);
        tree.append(QVariantMap{{QStringLiteral("path"), QDir::toNativeSeparators(path)},
                                {QStringLiteral("name"), folderDisplayName(path)},
                                {QStringLiteral("depth"), depth},
                                {QStringLiteral("count"), count},
                                {QStringLiteral("hasChildren"), !subfolders.isEmpty()},
                                {QStringLiteral("isExpanded"), isExpanded},
                                {QStringLiteral("isOnline"), online},
                                {QStringLiteral("cloudProvider"), QString()},
                                {QStringLiteral("cloudProviderName"), QString()}});
        // Roots have depth 0, so rows go down to depth 5, six levels. A row at depth 5 can still
        // report children, but they are not added. Collapsed folders are not entered, which spares
        // the queries for rows nobody sees.
        if (subfolders.isEmpty() || !isExpanded || depth >= 5)
            return;
        // The root path already ends in a slash: "/" and "home" give "/home", where the general
        // form would give "//home".
        for (const QString& sub : subfolders)
            add(path == QLatin1String("/") ? path + sub : path + QLatin1Char('/') + sub, depth + 1);
    };
    for (const Folder& root : roots)
        add(root.clean, 0);
    return tree;
}
