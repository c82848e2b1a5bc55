#pragma once

#include "backup/BackupCatalogLink.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <vector>

class FontCatalogModel;

namespace Kernova::Backup {
class LibraryBackupManager;
}

// The program's backup manager, over the process-wide catalogue,
// organisation store and Google Fonts index. It lives as long as the
// process: a backup task on a pool thread may outlast the windows.
Kernova::Backup::LibraryBackupManager& programBackupManager();

// The backup actions' view of the catalogue, over the catalogue model's
// public members: a reload, and a watched folder with word once the model's
// ingestion of it has ended.
class CatalogBackupLink : public QObject, public Kernova::Backup::BackupCatalogLink {
    Q_OBJECT
public:
    explicit CatalogBackupLink(FontCatalogModel* model, QObject* parent = nullptr);

    void reloadLibrary() override;
    void watchFolder(const QString& folder, std::function<void()> whenCatalogued) override;

private:
    void check();

    QPointer<FontCatalogModel> m_model;
    QTimer m_poll;
    struct Waiting {
        std::function<void()> done;
        bool sawIngesting = false;
        int ticks = 0;
    };
    std::vector<Waiting> m_waiting;
};
