// Members of facets that land with later subsystems: each keeps the state
// the shell shares with it and says in the log when it does nothing.
#include "catalog/FontCatalogModel.h"

#include "analysis/BackgroundJobQueue.h"
#include "catalog/model/RowKeys.h"
#include "platform/Logger.h"

#include <QCoreApplication>
#include <QReadLocker>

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

// Font path -> tag ids.
void FontCatalogModel::applyFontTagMap(const QMap<QString, QStringList>& map)
{
    fileTags.replace(map);
    announceUserTagsChanged();
    emit selectedFontTagsChanged();
}
