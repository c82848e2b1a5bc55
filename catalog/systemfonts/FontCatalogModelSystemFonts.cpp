// System fonts in the catalogue: the fonts the user hid, and uninstalling an
// installed font family (the user's own installed fonts go to the Trash; the
// system's packages are never touched). The part (CatalogSystemFonts) keeps
// the hidden list and runs the uninstall's steps; these members reload the
// rows and emit the signals.
#include "catalog/FontCatalogModel.h"
#include "catalog/model/ToastKind.h"

#include "platform/Logger.h"

// --- Hidden system fonts

void FontCatalogModel::afterHiddenFontsChanged()
{
    rowStore.write()->cachedSystemRows.clear();
    loadFromDatabase();
    updateCategoryCounts(false);
    emit hiddenSystemFontsChanged();
}

void FontCatalogModel::hideSystemFont(const QString& familyOrPostscript)
{
    if (systemFonts.hide(familyOrPostscript))
        afterHiddenFontsChanged();
}

void FontCatalogModel::unhideSystemFont(const QString& familyOrPostscript)
{
    if (systemFonts.unhide(familyOrPostscript))
        afterHiddenFontsChanged();
}

bool FontCatalogModel::isSystemFontHidden(const QString& familyOrPostscript) const
{
    return systemFonts.isHidden(familyOrPostscript);
}

QStringList FontCatalogModel::getHiddenSystemFonts() const
{
    return systemFonts.hidden();
}

void FontCatalogModel::clearHiddenSystemFonts()
{
    // The system view's held rows left the hidden fonts out: they are read
    // again, as after a hide or unhide.
    systemFonts.clear();
    afterHiddenFontsChanged();
}

// --- Uninstalling

void FontCatalogModel::setSystemFontUninstallServices(const SystemFontUninstaller::Services& s)
{
    systemFonts.setUninstallServices(s);
}

QVariantMap FontCatalogModel::checkSystemFontLibraryStatus(int row) const
{
    FontItem item;
    {
        auto lists = rowStore.read();
        if (row < 0 || row >= lists->rows.size())
            return {{QStringLiteral("hasCopy"), false},
                    {QStringLiteral("libraryPath"), QString()},
                    {QStringLiteral("isProtected"), false},
                    {QStringLiteral("family"), QString()}};
        item = lists->rows.at(row);
    }
    return CatalogSystemFonts::libraryStatus(item, systemFonts.uninstaller(services.database, services.protection));
}

// False when refused at once (a toast says why); true when the uninstall
// started on a worker: its outcome comes as a toast.
bool FontCatalogModel::uninstallSystemFont(int row, bool backupFirst, const QString& backupFolder)
{
    if (row < 0 || row >= rowCount())
        return false;
    ensureRangeHydrated(row, row);
    FontItem item;
    {
        auto lists = rowStore.read();
        if (row >= lists->rows.size())
            return false;
        item = lists->rows.at(row);
    }
    const std::string family = item.family.toStdString();
    if (item.isProtected) {
        logWarn("Refusing uninstallation of protected system font: " + family);
        return false;
    }
    logInfo("Uninstalling system font family: " + family +
            (backupFirst ? " (with backup to " + backupFolder.toStdString() + ")" : std::string()));
    const QStringList files = CatalogSystemFonts::filesOf(item);
    const SystemFontUninstaller uninstaller = systemFonts.uninstaller(services.database, services.protection);
    if (const auto refused = CatalogSystemFonts::refusal(uninstaller, family, files, backupFirst, backupFolder)) {
        emit folderSyncToast(QString::fromStdString(*refused), QStringLiteral("close"), ToastKind::failure);
        return false;
    }
    // Copies, the Trash and the font cache refresh run on a worker.
    FontActivator* eng = &engine();
    runActivationTask([uninstaller, eng, files, family, backupFirst,
                       backupFolder]() -> std::function<void(FontCatalogModel&)> {
        const CatalogSystemFonts::Uninstall done =
            CatalogSystemFonts::run(uninstaller, *eng, files, family, backupFirst, backupFolder);
        return [done, family](FontCatalogModel& m) {
            if (done.removed.isEmpty()) {
                emit m.folderSyncToast(QString::fromStdString(done.failure), QStringLiteral("close"),
                                       ToastKind::failure);
                return;
            }
            m.removeRowsForPaths(done.removed);
            m.updateCategoryCounts(false);
            emit m.totalCountChanged();
            emit m.systemCountChanged();
            if (done.deactivated > 0)
                emit m.activeCountChanged();
            emit m.folderSyncToast(QStringLiteral("System font uninstalled: ") + QString::fromStdString(family),
                                   QStringLiteral("delete"), QStringLiteral("success"));
        };
    });
    return true;
}
