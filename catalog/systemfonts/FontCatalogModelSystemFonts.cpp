// System fonts in the catalogue: the fonts the user hid, and uninstalling an
// installed font family (the user's own installed fonts go to the Trash; the
// system's packages are never touched).
#include "catalog/FontCatalogModel.h"
#include "platform/ProgramSettings.h"
#include "catalog/model/ToastKind.h"

#include "catalog/model/FaceFiles.h"
#include "catalog/systemfonts/HiddenSystemFonts.h"
#include "catalog/systemfonts/SystemFontUninstaller.h"
#include "activation/RemovedFileDeactivation.h"
#include "db/FontDatabase.h"
#include "platform/Logger.h"
#include "platform/UserFontFiles.h"

#include <QReadLocker>
#include <QSettings>
#include <QWriteLocker>

namespace {

const QString kHiddenListKey = QStringLiteral("SystemFonts/hiddenList");

bool isCommonStyleWord(const QString& lower)
{
    static const QSet<QString> words = {
        QStringLiteral("regular"), QStringLiteral("bold"),     QStringLiteral("italic"),     QStringLiteral("oblique"),
        QStringLiteral("medium"),  QStringLiteral("light"),    QStringLiteral("thin"),       QStringLiteral("black"),
        QStringLiteral("heavy"),   QStringLiteral("demi"),     QStringLiteral("semibold"),   QStringLiteral("bolditalic"),
        QStringLiteral("normal")};
    return words.contains(lower);
}

QString filePathOf(const FontStyleItem& s)
{
    return s.localPath.isEmpty() ? s.filePath : s.localPath;
}

}  // namespace

// --- Hidden system fonts

void FontCatalogModel::loadHiddenSystemFonts()
{
    const QStringList stored =
        Kernova::Platform::ProgramSettings().value(kHiddenListKey).toStringList();
    std::lock_guard lock(HiddenSystemFonts::mutex());
    auto& shared = HiddenSystemFonts::sharedLocked();
    hiddenSystemFonts.clear();
    shared.reset();
    for (const QString& name : stored) {
        const QString n = HiddenSystemFonts::normalize(name);
        if (n.isEmpty())
            continue;
        hiddenSystemFonts.insert(n);
        if (!shared)
            shared.emplace();
        shared->insert(n);
    }
}

void FontCatalogModel::saveHiddenSystemFonts()
{
    QStringList list;
    {
        std::lock_guard lock(HiddenSystemFonts::mutex());
        list = QStringList(hiddenSystemFonts.cbegin(), hiddenSystemFonts.cend());
    }
    Kernova::Platform::ProgramSettings settings;
    settings.setValue(kHiddenListKey, list);
    settings.sync();
}

void FontCatalogModel::hideSystemFont(const QString& familyOrPostscript)
{
    const QString name = HiddenSystemFonts::normalize(familyOrPostscript);
    if (name.isEmpty())
        return;
    {
        std::lock_guard lock(HiddenSystemFonts::mutex());
        hiddenSystemFonts.insert(name);
        auto& shared = HiddenSystemFonts::sharedLocked();
        if (!shared)
            shared.emplace();
        shared->insert(name);
    }
    saveHiddenSystemFonts();
    logInfo("Hidden system font: " + name.toStdString());
    {
        auto lists = rowStore.write();
        lists->cachedSystemRows.clear();
    }
    loadFromDatabase();
    updateCategoryCounts(false);
}

void FontCatalogModel::unhideSystemFont(const QString& familyOrPostscript)
{
    const QString name = HiddenSystemFonts::normalize(familyOrPostscript);
    if (name.isEmpty())
        return;
    {
        std::lock_guard lock(HiddenSystemFonts::mutex());
        hiddenSystemFonts.remove(name);
        if (auto& shared = HiddenSystemFonts::sharedLocked())
            shared->remove(name);
    }
    saveHiddenSystemFonts();
    logInfo("Unhid system font: " + name.toStdString());
    {
        auto lists = rowStore.write();
        lists->cachedSystemRows.clear();
    }
    loadFromDatabase();
    updateCategoryCounts(false);
}

bool FontCatalogModel::isSystemFontHidden(const QString& familyOrPostscript) const
{
    const QString name = HiddenSystemFonts::normalize(familyOrPostscript);
    if (name.isEmpty())
        return false;
    std::lock_guard lock(HiddenSystemFonts::mutex());
    const auto& shared = HiddenSystemFonts::sharedLocked();
    return hiddenSystemFonts.contains(name) || (shared && shared->contains(name));
}

QStringList FontCatalogModel::getHiddenSystemFonts() const
{
    std::lock_guard lock(HiddenSystemFonts::mutex());
    return QStringList(hiddenSystemFonts.cbegin(), hiddenSystemFonts.cend());
}

void FontCatalogModel::clearHiddenSystemFonts()
{
    {
        std::lock_guard lock(HiddenSystemFonts::mutex());
        hiddenSystemFonts.clear();
        HiddenSystemFonts::sharedLocked().reset();
    }
    saveHiddenSystemFonts();
    logInfo("Cleared all hidden system fonts.");
    loadFromDatabase();
    updateCategoryCounts(false);
}

// --- Uninstalling

// The trash and user font folders the uninstall uses; the desktop's
// unless a test sets its own.
void FontCatalogModel::setSystemFontUninstallServices(const SystemFontUninstaller::Services& s)
{
    uninstallServices = std::make_shared<const SystemFontUninstaller::Services>(s);
}

SystemFontUninstaller FontCatalogModel::systemFontUninstaller() const
{
    SystemFontUninstaller::Services s = uninstallServices ? *uninstallServices : SystemFontUninstaller::Services();
    if (!s.database)
        s.database = services.database;
    return SystemFontUninstaller(s);
}

QVariantMap FontCatalogModel::checkSystemFontLibraryStatus(int row) const
{
    QVariantMap status{{QStringLiteral("hasCopy"), false},
                       {QStringLiteral("libraryPath"), QString()},
                       {QStringLiteral("isProtected"), false},
                       {QStringLiteral("family"), QString()}};
    FontItem item;
    {
        auto lists = rowStore.read();
        if (row < 0 || row >= lists->rows.size())
            return status;
        item = lists->rows.at(row);
    }
    status[QStringLiteral("family")] = item.family;
    status[QStringLiteral("isProtected")] = item.isProtected;
    QString hint;
    if (!item.styles.isEmpty() && !isCommonStyleWord(item.styles.first().styleName.toLower()))
        hint = item.styles.first().styleName;
    std::string libraryPath;
    const bool hasCopy = systemFontUninstaller().findLibraryCopy(hint.toStdString(), item.family.toStdString(),
                                                                 libraryPath);
    status[QStringLiteral("hasCopy")] = hasCopy;
    status[QStringLiteral("libraryPath")] = hasCopy ? QString::fromStdString(libraryPath) : QString();
    return status;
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
    auto refuse = [this](const std::string& message) {
        emit folderSyncToast(QString::fromStdString(message), QStringLiteral("close"), ToastKind::failure);
        return false;
    };
    if (item.isProtected) {
        logWarn("Refusing uninstallation of protected system font: " + family);
        return false;
    }
    logInfo("Uninstalling system font family: " + family +
            (backupFirst ? " (with backup to " + backupFolder.toStdString() + ")" : std::string()));

    // The files, each once: a collection's face names its whole file, which
    // goes with every font in it.
    QStringList paths;
    for (const FontStyleItem& s : item.styles)
        if (!filePathOf(s).isEmpty() && !paths.contains(faceFilePath(filePathOf(s))))
            paths << faceFilePath(filePathOf(s));
    if (paths.isEmpty() && !item.filePath.isEmpty())
        paths << faceFilePath(item.filePath);

    const SystemFontUninstaller uninstaller = systemFontUninstaller();
    // Every file is refused before anything is backed up or moved, so the
    // family is never left half uninstalled by a style the system owns.
    for (const QString& path : paths) {
        if (uninstaller.isInSystemFontFolder(path.toStdString())) {
            const std::string message = "'" + family + "' belongs to the system's font packages (" +
                                        path.toStdString() + ") and cannot be uninstalled here.";
            logWarn(message);
            return refuse(message);
        }
    }
    if (backupFirst && backupFolder.trimmed().isEmpty()) {
        logError("Failed backing up font family " + family + ": no backup folder was given");
        return refuse("No backup folder was given; nothing was uninstalled.");
    }

    // Copies, the Trash and the font cache refresh run on a worker; the
    // files' activations go first, so no link is left pointing at the Trash.
    FontActivator* eng = &engine();
    runActivationTask([uninstaller, eng, paths, family, backupFirst,
                       backupFolder]() -> std::function<void(FontCatalogModel&)> {
        const auto refused = [](const std::string& message) {
            return [message](FontCatalogModel& m) {
                emit m.folderSyncToast(QString::fromStdString(message), QStringLiteral("close"), ToastKind::failure);
            };
        };
        if (backupFirst) {
            for (const QString& path : paths) {
                std::string backupPath;
                std::string error;
                if (!uninstaller.backupFontFile(path.toStdString(), backupFolder.toStdString(), backupPath, error)) {
                    logError("Failed backing up font " + path.toStdString() + ": " + error);
                    return refused("Backup failed, nothing was uninstalled: " + error);
                }
            }
        }
        std::vector<std::string> files;
        for (const QString& path : paths)
            files.push_back(path.toStdString());
        const int deactivated = Kernova::deactivateRemovedFiles(*eng, files);

        QStringList done;
        QStringList cacheFolders;
        std::string firstError;
        for (const QString& path : paths) {
            std::string error;
            const auto result = uninstaller.uninstallFontFile(path.toStdString(), family, error);
            if (result == SystemFontUninstaller::Result::Refused) {
                logError("Failed to uninstall style " + path.toStdString() + ": " + error);
                if (firstError.empty())
                    firstError = error;
                continue;
            }
            done << path;
            if (result == SystemFontUninstaller::Result::Trashed) {
                const QString folder = uninstaller.userFontFolderOf(path.toStdString());
                if (!folder.isEmpty() && !cacheFolders.contains(folder))
                    cacheFolders << folder;
            }
        }
        if (done.isEmpty())
            return refused(firstError.empty() ? "Nothing could be uninstalled." : firstError);

        if (!cacheFolders.isEmpty()) {
            QString error;
            if (!Kernova::Platform::refreshFontconfigCache(cacheFolders, &error))
                logWarn("Font cache refresh after uninstalling " + family + " failed: " + error.toStdString());
        }
        return [done, family, deactivated](FontCatalogModel& m) {
            m.removeRowsForPaths(done);
            m.updateCategoryCounts(false);
            emit m.totalCountChanged();
            emit m.systemCountChanged();
            if (deactivated > 0)
                emit m.activeCountChanged();
            emit m.folderSyncToast(QStringLiteral("System font uninstalled: ") + QString::fromStdString(family),
                                   QStringLiteral("delete"), QStringLiteral("success"));
        };
    });
    return true;
}
