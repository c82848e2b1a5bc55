/*
 * Forwards folder actions from the settings to the catalogue model, checking before each that the
 * model still exists.
 */
#include "app/ControllerServices.h"
#include "app/SettingsFolderLink.h"

#include "catalog/FontCatalogModel.h"
#include "library/DirectoryWatcher.h"

SettingsFolderLink::SettingsFolderLink(FontCatalogModel* model) : m_model(model) {}

void SettingsFolderLink::addWatchedFolder(const QString& path)
{
    if (m_model)
        m_model->addWatchedFolder(path);
}

void SettingsFolderLink::removeWatchedFolder(const QString& path)
{
    if (m_model)
        m_model->removeWatchedFolder(path);
}

void SettingsFolderLink::rescanLibrary()
{
    if (m_model)
        m_model->rescanLibrary();
}

void SettingsFolderLink::followFolderChanges(bool following)
{
    // Goes to the process-wide folder watcher, not the model, so it takes effect even without a
    // catalogue.
    ControllerServices::folderWatcher().setFollowing(following);
}
