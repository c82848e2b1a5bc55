/*
 * Finds the local root folders of three cloud services, matches paths to them, and reads the
 * metadata file of a shared font folder. Each root finder tries its sources in a fixed order and
 * returns the first that is an existing folder, with an empty string meaning not found. The path
 * and provider lookups are built on those finders, so each call looks at the disk again and costs
 * accordingly. The metadata reader is independent of them: it limits what it takes from the file
 * and sorts font entries into accepted and refused.
 */
#include "library/CloudDrives.h"

#include "platform/DataPaths.h"
#include "platform/MountTable.h"
#include "platform/PathKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStorageInfo>

#include <filesystem>
#include <system_error>

namespace {

// A metadata file larger than this is not read, and no more than these
// entries of it are taken.
constexpr qint64 kMaxMetadataBytes = 4 << 20;
constexpr qsizetype kMaxMetadataCollections = 1000;
constexpr qsizetype kMaxMetadataFonts = 10000;

// The empty result doubles as "not found", which lets callers chain candidates and stop at the
// first non-empty one. Links to folders count as folders.
QString cleanIfFolder(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QString clean = QDir::cleanPath(path);
    return QFileInfo(clean).isDir() ? clean : QString();
}

// "My Drive" inside a Google Drive root when it is there.
QString preferMyDrive(const QString& root)
{
    const QString myDrive = cleanIfFolder(root + QStringLiteral("/My Drive"));
    return myDrive.isEmpty() ? root : myDrive;
}

QString unquote(QString value)
{
    value = value.trimmed();
    // The size test keeps a lone quote from serving as both opening and closing one. Mixed quotes
    // are left in place.
    if (value.size() >= 2 && ((value.startsWith('"') && value.endsWith('"')) ||
                              (value.startsWith('\'') && value.endsWith('\''))))
        value = value.mid(1, value.size() - 2);
    return value;
}

// True when `relPath` names something inside the folder: not empty, not
// absolute, and no ".." component (either separator counts).
bool isInsideRelativePath(const QString& relPath)
{
    if (relPath.isEmpty() || relPath.startsWith('/') || relPath.startsWith('\\'))
        return false;
    // Catches drive-letter paths such as "C:\fonts", which do not start with a separator.
    if (relPath.size() >= 2 && relPath[1] == ':')
        return false;
    // Backslashes become slashes first, so "a\..\b" splits into "a", ".." and "b" and is refused.
    // Whole components are compared, so a file named "a..b.ttf" passes.
    const QStringList parts = QString(relPath).replace('\\', '/').split('/');
    return !parts.contains(QStringLiteral(".."));
}

// The path with every link of its existing part resolved; the part that
// does not exist yet is kept as written.
std::string resolvedPath(const QString& path)
{
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path.toStdString(), ec);
    return ec ? path.toStdString() : resolved.string();
}

}  // namespace

CloudFolderLocator& CloudFolderLocator::instance()
{
    static CloudFolderLocator locator;
    return locator;
}

QString CloudFolderLocator::homeDir() const
{
    return m_places.home.isEmpty() ? QDir::homePath() : m_places.home;
}

QString CloudFolderLocator::configDir() const
{
    if (!m_places.configHome.isEmpty())
        return m_places.configHome;
    return QString::fromStdString(Kernova::Platform::userConfigHome().string());
}

QString CloudFolderLocator::runtimeDir() const
{
    return m_places.runtimeDir.isEmpty() ? QString::fromStdString(Kernova::Platform::userRuntimeFolder().string())
                                         : m_places.runtimeDir;
}

QStringList CloudFolderLocator::mountPointsNaming(const QStringList& words) const
{
    QFile mounts(m_places.mountsFile.isEmpty() ? QStringLiteral("/proc/self/mounts") : m_places.mountsFile);
    if (!mounts.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const Kernova::Platform::MountEntry& mount : Kernova::Platform::mountTable(mounts.readAll().toStdString())) {
        // A prefix test, because the type may carry a subtype: both "fuse" and "fuse.rclone" pass.
        if (mount.type.rfind("fuse", 0) != 0)
            continue;
        // Source and folder name are lower-cased to meet the lower-case words; the mount point
        // itself keeps its case, since it is returned as a path.
        const QString source = QString::fromStdString(mount.device).toLower();
        const QString mountPoint = QString::fromStdString(mount.point);
        const QString folderName = QFileInfo(mountPoint).fileName().toLower();
        for (const QString& word : words) {
            if (source.contains(word) || folderName.contains(word)) {
                out << mountPoint;
                // One matching word is enough; going on would list a mount twice when it matches
                // both "gdrive" and "google".
                break;
            }
        }
    }
    return out;
}

QString CloudFolderLocator::dropboxRoot() const
{
    QFile info(homeDir() + QStringLiteral("/.dropbox/info.json"));
    // A missing file has size 0 and passes the size test, so it is open() that turns it away.
    if (info.size() <= kMaxMetadataBytes && info.open(QIODevice::ReadOnly)) {
        const QJsonDocument doc = QJsonDocument::fromJson(info.readAll());
        if (doc.isObject()) {
            // An account whose recorded path is no longer a folder does not end the search: the
            // other account is tried, then the fallbacks below.
            for (const char* account : {"personal", "business"}) {
                const QJsonValue v = doc.object().value(QLatin1String(account));
                if (v.isObject()) {
                    const QString root = cleanIfFolder(v.toObject().value(QStringLiteral("path")).toString());
                    if (!root.isEmpty())
                        return root;
                }
            }
        }
    }
    if (const QString root = cleanIfFolder(homeDir() + QStringLiteral("/Dropbox")); !root.isEmpty())
        return root;
    for (const QString& mount : mountPointsNaming({QStringLiteral("dropbox")}))
        if (const QString root = cleanIfFolder(mount); !root.isEmpty())
            return root;
    return {};
}

QString CloudFolderLocator::googleDriveRoot() const
{
    // GNOME online accounts mount Drive under the runtime folder's gvfs.
    if (const QString runtime = runtimeDir(); !runtime.isEmpty()) {
        const QDir gvfs(runtime + QStringLiteral("/gvfs"));
        if (gvfs.exists()) {
            // Sorting by name keeps the choice the same from call to call when several accounts
            // are mounted.
            for (const QString& entry : gvfs.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
                if (entry.startsWith(QLatin1String("google-drive:")))
                    if (const QString root = cleanIfFolder(gvfs.filePath(entry)); !root.isEmpty())
                        return preferMyDrive(root);
        }
    }
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.name().contains(QLatin1String("Google Drive"), Qt::CaseInsensitive))
            if (const QString root = cleanIfFolder(volume.rootPath()); !root.isEmpty())
                return preferMyDrive(root);
    }
    for (const QString& mount : mountPointsNaming({QStringLiteral("gdrive"), QStringLiteral("google")}))
        if (const QString root = cleanIfFolder(mount); !root.isEmpty())
            return preferMyDrive(root);
    for (const char* name : {"/Google Drive", "/GoogleDrive"})
        if (const QString root = cleanIfFolder(homeDir() + QLatin1String(name)); !root.isEmpty())
            return preferMyDrive(root);
    return {};
}

QString CloudFolderLocator::oneDriveRoot() const
{
    // The Linux OneDrive client keeps its folder as sync_dir in its config.
    QFile config(configDir() + QStringLiteral("/onedrive/config"));
    if (config.size() <= kMaxMetadataBytes && config.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = config.readAll().split('\n');
        for (const QByteArray& raw : lines) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith('#') || !line.startsWith(QLatin1String("sync_dir")))
                continue;
            // Splits at the first "=", so a folder name may itself contain one. For sync_dir =
            // "~/Cloud" the rest is trimmed and unquoted to ~/Cloud.
            const qsizetype eq = line.indexOf('=');
            if (eq < 0)
                continue;
            QString dir = unquote(line.mid(eq + 1));
            // Qt does not expand "~". mid(1) drops only the tilde and keeps the slash, so with
            // home /home/u the value ~/Cloud becomes /home/u/Cloud.
            if (dir.startsWith(QLatin1String("~/")))
                dir = homeDir() + dir.mid(1);
            if (const QString root = cleanIfFolder(dir); !root.isEmpty())
                return root;
        }
    }
    if (const QString root = cleanIfFolder(homeDir() + QStringLiteral("/OneDrive")); !root.isEmpty())
        return root;
    for (const QString& mount : mountPointsNaming({QStringLiteral("onedrive")}))
        if (const QString root = cleanIfFolder(mount); !root.isEmpty())
            return root;
    if (const QString runtime = runtimeDir(); !runtime.isEmpty()) {
        const QDir gvfs(runtime + QStringLiteral("/gvfs"));
        if (gvfs.exists()) {
            for (const QString& entry : gvfs.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
                if (entry.startsWith(QLatin1String("onedrive:")))
                    if (const QString root = cleanIfFolder(gvfs.filePath(entry)); !root.isEmpty())
                        return root;
        }
    }
    return {};
}

int CloudFolderLocator::providerForPath(const QString& path, QString* id, QString* displayName) const
{
    static const QString ids[] = {QString(), QStringLiteral("dropbox"), QStringLiteral("googledrive"),
                                  QStringLiteral("onedrive")};
    static const QString names[] = {QString(), QStringLiteral("Dropbox"), QStringLiteral("Google Drive"),
                                    QStringLiteral("OneDrive")};
    // Both output pointers are optional. Kind 0 writes empty strings, so a caller's old values do
    // not survive a miss.
    auto answer = [&](int kind) {
        if (id)
            *id = ids[kind];
        if (displayName)
            *displayName = names[kind];
        return kind;
    };
    if (path.isEmpty())
        return answer(0);
    // Path and roots are both lower-cased, so the match ignores case.
    const QString clean = QDir::cleanPath(path).toLower();
    // All three roots are detected before any comparison, even if the first one matches; keep this
    // in mind when calling it for many paths.
    const QString roots[] = {dropboxRoot(), googleDriveRoot(), oneDriveRoot()};
    for (int i = 0; i < 3; ++i) {
        const QString root = roots[i].toLower();
        // Index 0 is Dropbox, hence i + 1 to reach the CloudProviderKind numbers. If roots are
        // nested, the earlier provider wins.
        if (!root.isEmpty() && Kernova::Platform::isSameOrInside(clean.toStdString(), root.toStdString()))
            return answer(i + 1);
    }
    // Reached only when no detected root holds the path, such as a copy on another disk. The
    // slashes demand a whole component: /mnt/old/Dropbox/a.ttf gives 1, while /mnt/dropbox2/a.ttf
    // does not match.
    if (clean.contains(QLatin1String("/dropbox/")) || clean.endsWith(QLatin1String("/dropbox")))
        return answer(1);
    // Looser than the other two: "google drive" may stand anywhere, even inside a longer folder
    // name.
    if (clean.contains(QLatin1String("google drive")) || clean.contains(QLatin1String("/my drive")))
        return answer(2);
    if (clean.contains(QLatin1String("/onedrive/")) || clean.endsWith(QLatin1String("/onedrive")))
        return answer(3);
    return answer(0);
}

QList<CloudProviderInfo> CloudFolderLocator::listProviders() const
{
    QList<CloudProviderInfo> out;
    const QString roots[] = {dropboxRoot(), googleDriveRoot(), oneDriveRoot()};
    const char* ids[] = {"dropbox", "googledrive", "onedrive"};
    const char* names[] = {"Dropbox", "Google Drive", "OneDrive"};
    // Every provider gets an entry, found or not; an empty root is what marks it as undetected.
    for (int i = 0; i < 3; ++i)
        out.append({i + 1, QLatin1String(ids[i]), QLatin1String(names[i]), roots[i], !roots[i].isEmpty()});
    return out;
}

QString CloudFolderLocator::rootForProviderName(const QString& provider) const
{
    const QString p = provider.toLower();
    if (p == QLatin1String("dropbox"))
        return dropboxRoot();
    if (p == QLatin1String("googledrive") || p == QLatin1String("gdrive"))
        return googleDriveRoot();
    if (p == QLatin1String("onedrive"))
        return oneDriveRoot();
    return {};
}

bool CloudFolderLocator::readFolderMetadata(const QString& folder, FolderMetadata& out)
{
    // Cleared first, and filled only after the last check that can fail, so a false return leaves
    // it empty.
    out = {};
    QString file;
    // The dotted name wins. The plain one is used only when the dotted one is not a file, not when
    // its content turns out unusable.
    for (const char* name : {"/.kernova_meta.json", "/kernova_meta.json"}) {
        const QString candidate = QDir::cleanPath(folder + QLatin1String(name));
        if (QFileInfo(candidate).isFile()) {
            file = candidate;
            break;
        }
    }
    if (file.isEmpty())
        return false;
    QFile in(file);
    if (in.size() > kMaxMetadataBytes || !in.open(QIODevice::ReadOnly))
        return false;
    // The read is bounded as well, since the file may grow after its size was checked. Cut or
    // malformed JSON yields no object and ends in false below.
    const QJsonDocument doc = QJsonDocument::fromJson(in.read(kMaxMetadataBytes));
    if (!doc.isObject())
        return false;
    out.file = file;

    const QString root = QDir::cleanPath(folder);
    // The folder may itself be reached through a link. If /fonts leads to /mnt/share, a font in it
    // resolves to /mnt/share/a.ttf, which is inside the resolved root but not inside /fonts.
    const std::string rootIdentity = resolvedPath(root);
    for (const QJsonValue& v : doc.object().value(QStringLiteral("collections")).toArray()) {
        if (!v.isObject())
            continue;
        const QJsonObject c = v.toObject();
        const QString name = c.value(QStringLiteral("name")).toString();
        if (name.isEmpty() || out.collections.size() >= kMaxMetadataCollections)
            continue;
        // The default colour stands in when "color" is missing or not a string.
        out.collections.append({name, c.value(QStringLiteral("color")).toString(QStringLiteral("#ea580c"))});
    }
    for (const QJsonValue& v : doc.object().value(QStringLiteral("fonts")).toArray()) {
        if (!v.isObject())
            continue;
        const QJsonObject f = v.toObject();
        const QString relPath = f.value(QStringLiteral("relPath")).toString();
        // Only accepted fonts count towards the limit. Once it is reached, later entries are
        // skipped without being listed as rejected.
        if (relPath.isEmpty() || out.fonts.size() >= kMaxMetadataFonts)
            continue;
        // Cleaning folds ".." away, so the check below also looks at the raw relPath: "a/../b.ttf"
        // cleans to a path inside the folder and is still refused.
        const QString path = QDir::cleanPath(root + QLatin1Char('/') + relPath);
        // The name must stay inside the folder, and so must what it leads to
        // through links.
        if (!isInsideRelativePath(relPath) ||
            !Kernova::Platform::isSameOrInside(path.toStdString(), root.toStdString()) ||
            !Kernova::Platform::isSameOrInside(resolvedPath(path), rootIdentity)) {
            out.rejected << relPath;
            continue;
        }
        // An accepted font need not exist on disk, because path resolution tolerates a missing
        // tail.
        FolderMetadata::Font font;
        font.path = path;
        // These names are not matched against out.collections, so a font may name a collection
        // that the file does not list.
        for (const QJsonValue& name : f.value(QStringLiteral("collections")).toArray())
            if (name.isString())
                font.collections << name.toString();
        font.favorite = f.value(QStringLiteral("isFavorite")).toBool(false);
        out.fonts.append(font);
    }
    return true;
}
