// Members the shell calls that belong to no subsystem folder of their own:
// the image provider, quitting, the minimised window and the start's tag map.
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
    if (services.jobQueue)
        services.jobQueue->setAppMinimized(minimized);
}

// Font path -> tag ids.
void FontCatalogModel::applyFontTagMap(const QMap<QString, QStringList>& map)
{
    organisation.fileTags().replace(map);
    announceUserTagsChanged();
    emit selectedFontTagsChanged();
}
