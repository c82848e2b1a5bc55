// Bringing fonts into the library: sorting a drop, unpacking a font package
// and copying font files into a folder (a new folder becomes a watched
// folder), the folder picker and the cloud-drive roots.
#include "catalog/FontCatalogModel.h"
#include "catalog/folders/WatchedFolders.h"
#include "catalog/model/CatalogNotices.h"
#include "catalog/model/ToastKind.h"
#include "catalog/model/PostToModel.h"

#include "catalog/folders/FolderServices.h"
#include "library/CloudDrives.h"
#include "library/import/FontPackager.h"
#include "platform/Logger.h"
#include "platform/PathKey.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace {


QString lastComponent(const QString& cleanPath)
{
    // A cleaned path ends in a slash only at a root, where the file name is empty and the path
    // itself is returned: "/home/a/Fonts" gives "Fonts", and "/" stays "/".
    const QString name = QFileInfo(cleanPath).fileName();
    return name.isEmpty() ? cleanPath : name;
}

}  // namespace

// Each dropped item that exists lands in at most one of the three lists, in drop order. Missing
// paths and files with other suffixes are left out without a message, and an item dropped twice is
// listed twice.
QVariantMap FontCatalogModel::classifyDroppedUrls(const QVariantList& urls) const
{
    static const QSet<QString> fontSuffixes = {QStringLiteral("ttf"),  QStringLiteral("otf"),
                                               QStringLiteral("ttc"),  QStringLiteral("woff"),
                                               QStringLiteral("woff2"), QStringLiteral("dfont")};
    QStringList folders;
    QStringList fonts;
    QStringList zips;
    for (const QVariant& v : urls) {
        // Items may arrive as URL objects or as strings, and both are brought to text first. A
        // plain path such as "/home/a/x.ttf" has no file scheme, so it is then taken as it stands.
        const QString text = v.metaType().id() == QMetaType::QUrl ? v.toUrl().toString() : v.toString();
        const QUrl url(text);
        QString path = url.isLocalFile() ? url.toLocalFile() : text;
        if (path.startsWith(QLatin1String("file:///")))
            path = QUrl(path).toLocalFile();
        if (path.isEmpty())
            continue;
        path = QDir::cleanPath(QDir::fromNativeSeparators(path));
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        // Tested before the suffix, so a directory named "fonts.zip" is treated as a folder and
        // not as an archive.
        if (info.isDir()) {
            folders << path;
            continue;
        }
        const QString fileName = info.fileName();
        const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
        // Only the part after the last dot counts, in lower case: "My.Font.TTF" gives "ttf". A
        // name without a dot gives an empty suffix, which matches nothing.
        const QString suffix = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
        if (suffix == QLatin1String("zip"))
            zips << path;
        else if (fontSuffixes.contains(suffix))
            fonts << path;
    }
    return {{QStringLiteral("folders"), folders}, {QStringLiteral("fonts"), fonts}, {QStringLiteral("zips"), zips}};
}

void FontCatalogModel::extractZipToFolder(const QString& zipPath, const QString& targetDir, bool registerAsWatched)
{
    if (zipPath.isEmpty() || targetDir.isEmpty())
        return;
    const QString archive = QDir::cleanPath(zipPath);
    const QString target = QDir::cleanPath(targetDir);
    emit folderSyncToast(QStringLiteral("Extracting fonts from '%1'...").arg(QFileInfo(archive).fileName()),
                         QStringLiteral("folder"), ToastKind::success);
    // The model may be destroyed while the task runs, so the task holds a guarded pointer and its
    // own copies of the paths. It touches no member itself; the outcome goes through postToModel
    // to finishPackageExtraction.
    const QPointer<FontCatalogModel> self(this);
    services.runTask([self, archive, target, registerAsWatched] {
        std::vector<std::string> extracted;
        std::string error;
        const FontPackager packager;
        const bool ok = packager.unpackPackage(archive.toStdString(), target.toStdString(), {}, extracted, error);
        const int count = static_cast<int>(extracted.size());
        const QString errorText = QString::fromStdString(error);
        postToModel(self, [ok, count, errorText, target, registerAsWatched](FontCatalogModel* m) {
            m->finishPackageExtraction(ok, count, errorText, target, registerAsWatched);
        });
    });
}

void FontCatalogModel::finishPackageExtraction(bool ok, int count, const QString& error, const QString& target,
                                               bool registerAsWatched)
{
    // A failed extraction ends here, so its target is neither registered as a watched folder nor
    // followed by a reload.
    if (!ok) {
        const QString message = QStringLiteral("Failed to extract zip: ") + error;
        logWarn(message.toStdString());
        emit folderSyncToast(message, QStringLiteral("close"), ToastKind::failure);
        return;
    }
    // For a watched target everything further is left to addWatchedFolder: the count is not shown,
    // and loadFromDatabase is not called from here.
    if (registerAsWatched) {
        addWatchedFolder(target);
        return;
    }
    emit folderSyncToast(Kernova::extractedFontsText(count, lastComponent(target)),
                         QStringLiteral("check"), ToastKind::success);
    loadFromDatabase();
}

void FontCatalogModel::importFontsToFolder(const QStringList& fontPaths, const QString& targetDir,
                                           bool registerAsWatched)
{
    if (fontPaths.isEmpty() || targetDir.isEmpty())
        return;
    const QString target = QDir::cleanPath(targetDir);
    const QPointer<FontCatalogModel> self(this);
    services.runTask([self, fontPaths, target, registerAsWatched] {
        // The target is created before its identity is taken and before the first copy. The
        // identity is needed once, as the loop compares each source's folder with it.
        QDir().mkpath(target);
        const std::string targetIdentity = Kernova::Platform::fileIdentity(target.toStdString());
        // Counts only files really copied. Of five sources with one missing, one already in the
        // target and one that fails to copy, it ends at 2.
        int copied = 0;
        for (const QString& source : fontPaths) {
            const QFileInfo info(source);
            if (!info.isFile()) {
                logWarn("Import skipped, not a file: " + source.toStdString());
                continue;
            }
            // A file already in the target folder stays as it is.
            if (Kernova::Platform::fileIdentity(info.absolutePath().toStdString()) == targetIdentity)
                continue;
            // An empty result is taken as failure. It is logged and the loop goes on, so one bad
            // file does not stop the rest.
            if (copyKeepingExisting(info.filePath(), target, info.fileName()).isEmpty())
                logWarn("Import could not copy " + source.toStdString() + " into " + target.toStdString());
            else
                ++copied;
        }
        postToModel(self, [copied, target, registerAsWatched](FontCatalogModel* m) {
            // As after an extraction, a watched target goes to addWatchedFolder without a toast
            // here, so the number copied is shown only for other targets.
            if (registerAsWatched) {
                m->addWatchedFolder(target);
                return;
            }
            emit m->folderSyncToast(
                Kernova::importedFontsText(copied, lastComponent(target)),
                QStringLiteral("folder"), ToastKind::success);
            m->loadFromDatabase();
        });
    });
}

// Where a new import folder goes by default: ~/Fonts.
QString FontCatalogModel::defaultImportLocation() const
{
    return QDir::homePath() + QStringLiteral("/Fonts");
}

QString FontCatalogModel::pickFolder(const QString& title)
{
    const auto& picker = folderState->services()->pickFolder;
    // The picker is a callable that may be unset; the caller then gets an empty string.
    if (!picker)
        return {};
    return picker(title.isEmpty() ? QStringLiteral("Select Destination Folder") : title);
}

QString FontCatalogModel::detectCloudPath(const QString& provider) const
{
    // The cloudFolders callable may be unset too, and calling an empty one would fail, so it is
    // tested first here and in the two methods below.
    return services.cloudFolders ? services.cloudFolders().rootForProviderName(provider) : QString();
}

QString FontCatalogModel::getCloudProvider(const QString& path) const
{
    // Filled only through the out parameter, so it stays empty when there is no service or nothing
    // is written to it.
    QString id;
    if (services.cloudFolders)
        services.cloudFolders().providerForPath(path, &id);
    return id;
}

QString FontCatalogModel::getCloudProviderName(const QString& path) const
{
    QString name;
    if (services.cloudFolders)
        services.cloudFolders().providerForPath(path, nullptr, &name);
    return name;
}
