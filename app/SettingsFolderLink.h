#pragma once

#include "settings/FolderCatalogLink.h"

#include <QPointer>

class FontCatalogModel;

// The settings' watched-folder actions over the catalogue model's public
// members. A catalogue that is gone makes each call do nothing.
class SettingsFolderLink final : public Kernova::Settings::FolderCatalogLink {
public:
    explicit SettingsFolderLink(FontCatalogModel* model);

    void addWatchedFolder(const QString& path) override;
    void removeWatchedFolder(const QString& path) override;
    void rescanLibrary() override;
    void followFolderChanges(bool following) override;

private:
    QPointer<FontCatalogModel> m_model;
};
