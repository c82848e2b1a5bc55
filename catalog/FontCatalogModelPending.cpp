// Members of facets that land with later subsystems: each keeps the state
// the shell shares with it and says in the log when it does nothing.
#include "catalog/FontCatalogModel.h"

#include "analysis/BackgroundJobQueue.h"
#include "catalog/CollectionStore.h"
#include "catalog/model/RowKeys.h"
#include "platform/Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QReadLocker>

namespace {

void logNotAvailable(const char* operation)
{
    logInfo(std::string("FontCatalogModel: ") + operation + " is not available in this build yet.");
}

}  // namespace

int FontCatalogModel::favoriteCount() const
{
    return 0;
}

QVariantList FontCatalogModel::watchedFolders() const
{
    QVariantList list;
    for (const QString& f : watchedFoldersCache())
        list.append(f);
    return list;
}

void FontCatalogModel::loadGoogleFontsCatalog()
{
    logNotAvailable("Loading the Google Fonts catalogue");
}

void FontCatalogModel::setClassificationWorker(Kernova::FontClassificationWorker* worker)
{
    classificationWorker = worker;
}

void FontCatalogModel::setImageProvider(FontColorImageProvider* provider)
{
    imageProvider = provider;
}

void FontCatalogModel::quitApp()
{
    logInfo("FontCatalogModel::quitApp called: Exiting application gracefully...");
    QCoreApplication::quit();
}

void FontCatalogModel::setAppMinimized(bool minimized)
{
    Kernova::BackgroundJobQueue::instance()->setAppMinimized(minimized);
}

void FontCatalogModel::applyFontTagMap(const QMap<QString, QStringList>& map)
{
    fontTagsByPath.clear();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        fontTagsByPath.insert(QString::fromStdString(normalizedPathKey(it.key())), it.value());
    emit userTagsChanged();
    emit selectedFontTagsChanged();
}

void FontCatalogModel::refreshWatchedFoldersCache()
{
    const std::vector<std::string> folders = CollectionStore::instance().getWatchedFolders();
    QStringList list;
    for (const auto& f : folders)
        list << QString::fromStdString(f);
    QMutexLocker lock(&watchedFoldersCacheLock);
    watchedFoldersList = list;
}

QStringList FontCatalogModel::watchedFoldersCache() const
{
    QMutexLocker lock(&watchedFoldersCacheLock);
    return watchedFoldersList;
}

void FontCatalogModel::handleIncrementalChanges(const QStringList& addedOrModified, const QStringList& removed,
                                                bool)
{
    logInfo("FontCatalogModel: " + std::to_string(addedOrModified.size()) + " added/modified and "
            + std::to_string(removed.size())
            + " removed files not catalogued: watched-folder changes are not handled in this build yet.");
}

void FontCatalogModel::rescanLibrary()
{
    logNotAvailable("Rescanning the library");
}

void FontCatalogModel::pickAndAddFolder()
{
    logNotAvailable("Adding a watched folder");
}

void FontCatalogModel::scanSystemFonts()
{
    logNotAvailable("Scanning the system fonts");
}

void FontCatalogModel::reconcileOrphanFontsAsync()
{
    logNotAvailable("Removing fonts whose files vanished");
}

QVariantMap FontCatalogModel::checkSystemFontLibraryStatus(int) const
{
    return {{QStringLiteral("family"), QString()},
            {QStringLiteral("isProtected"), true},
            {QStringLiteral("hasCopy"), false},
            {QStringLiteral("libraryPath"), QString()}};
}

bool FontCatalogModel::uninstallSystemFont(int, bool, const QString&)
{
    logNotAvailable("Uninstalling a system font");
    return false;
}

int FontCatalogModel::findFirstVariableFont() const
{
    QReadLocker lock(&rowsLock);
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).isVariable)
            return i;
    }
    return 0;
}

