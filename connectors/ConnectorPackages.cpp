/*
 * Maps an application type and version to package names, and decides whether a folder given from
 * outside may be used. The names come from fixed choices in the code. The two folder checks
 * compare a path with scan records, which are maps holding "appType", "version", "pluginDir" and
 * "appDir". Both resolve links before they test whether one folder lies in another, since that
 * test only compares text. The file system is read but not changed.
 */
#include "connectors/ConnectorPackages.h"

#include <QDir>
#include <QFileInfo>
#include <QVariantMap>

namespace Kernova::Connectors {
namespace {

// Compares text only, so both paths must be resolved already. The added slash keeps "/a/Plug-ins2"
// from counting as inside "/a/Plug-ins". A path equal to the folder counts as inside, and an empty
// path, which is how a failed resolution arrives, does not.
bool isInside(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// The path with links and "." / ".." resolved, for a path that may not exist
// yet: its nearest existing ancestor is resolved and the rest appended.
QString resolved(const QString& path)
{
    QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    while (!clean.isEmpty() && !QFileInfo::exists(clean)) {
        const int slash = clean.lastIndexOf(QLatin1Char('/'));
        // No parent but the root is left to try, so the cleaned path is returned without resolving
        // links.
        if (slash <= 0)
            return QDir::cleanPath(path);
        // Moves the last name over to `rest`. If "/p/app" is a link to "/q", then "/p/app/new/x"
        // collects "/x", then "/new/x", and the result is "/q/new/x".
        rest = clean.mid(slash) + rest;
        clean = clean.left(slash);
    }
    // Empty when the ancestor cannot be resolved after all; checkPluginDir refuses the folder in
    // that case.
    const QString canonical = QFileInfo(clean).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical + rest;
}

}  // namespace

bool isSupportedConnectorVersion(const QString& appType, const QString& version)
{
    static const QStringList years = {QStringLiteral("2023"), QStringLiteral("2024"), QStringLiteral("2025"),
                                      QStringLiteral("2026")};
    if (appType == QLatin1String("ai") || appType == QLatin1String("id") || appType == QLatin1String("ae"))
        return years.contains(version);
    if (appType == QLatin1String("ps"))
        return version == QLatin1String("2023") || version == QLatin1String("2024") || version == QLatin1String("2026");
    if (appType == QLatin1String("corel"))
        return version == QLatin1String("2026");
    // Types are compared with exact case, so "AI" ends here like an unknown type.
    return false;
}

QString connectorHostKey(const QString& appType, const QString& version)
{
    return appType + QLatin1Char('_') + version;
}

// The values fill ConnectorPackage by position: download path, cache file name, installed file.
// The download path is percent-encoded because it goes into an address, while the file names have
// plain spaces. The version is inserted without a check; isSupportedConnectorVersion is the
// function that judges it.
ConnectorPackage connectorPackage(const QString& appType, const QString& version)
{
    if (appType == QLatin1String("ai"))
        return {QStringLiteral("/plugins/ai/Kernova%20Connector%20") + version + QStringLiteral(".aip"),
                QStringLiteral("Kernova Connector ") + version + QStringLiteral(".aip"),
                QStringLiteral("Kernova Connector.aip")};
    if (appType == QLatin1String("ps"))
        return {QStringLiteral("/plugins/ps/Kernova%20Connector%20PS%20") + version + QStringLiteral(".8li"),
                QStringLiteral("Kernova Connector PS ") + version + QStringLiteral(".8li"),
                QStringLiteral("Kernova Connector PS.8li")};
    if (appType == QLatin1String("ae"))
        return {QStringLiteral("/plugins/ae/Kernova%20Connector%20AE%20") + version + QStringLiteral(".aex"),
                QStringLiteral("Kernova Connector AE ") + version + QStringLiteral(".aex"),
                QStringLiteral("Kernova Connector.aex")};
    // The installed file carries the version here, unlike for the other types: "2024" gives
    // "Kernova Connector ID 2024.pln".
    if (appType == QLatin1String("id"))
        return {QStringLiteral("/plugins/ind/Kernova-InDesign-") + version + QStringLiteral(".zip"),
                QStringLiteral("Kernova-InDesign-") + version + QStringLiteral(".zip"),
                QStringLiteral("Kernova Connector ID ") + version + QStringLiteral(".pln")};
    // The version argument is not used; the names are fixed to 2026, the one version supported for
    // this type.
    if (appType == QLatin1String("corel"))
        return {QStringLiteral("/plugins/corel/Kernova-CorelDRAW-2026.zip"), QStringLiteral("Kernova-CorelDRAW-2026.zip"),
                QStringLiteral("KernovaCorelConnector.dll")};
    return {};
}

PluginDirCheck checkPluginDir(const QVariantList& records, const QString& appType, const QString& version,
                              const QString& pluginDir)
{
    // Both this path and the record's are cleaned before they are compared, so a trailing slash or
    // a "." makes no difference.
    const QString given = QDir::cleanPath(pluginDir);
    if (pluginDir.isEmpty())
        return {QStringLiteral("no plug-in folder given"), {}};
    // The leading slash makes the whole last name count: "/x/MyPlug-ins" is refused. Case matters
    // as well, hence the two spellings.
    if (!given.endsWith(QLatin1String("/Plug-ins")) && !given.endsWith(QLatin1String("/Plug-Ins"))
        && !given.endsWith(QLatin1String("/Addons/Kernova")))
        return {QStringLiteral("not a plug-in folder: ") + pluginDir, {}};
    for (const QVariant& value : records) {
        const QVariantMap record = value.toMap();
        if (record.value(QStringLiteral("appType")).toString() != appType
            || record.value(QStringLiteral("version")).toString() != version
            || QDir::cleanPath(record.value(QStringLiteral("pluginDir")).toString()) != given)
            continue;
        const QString appDir = record.value(QStringLiteral("appDir")).toString();
        const QString resolvedApp = resolved(appDir);
        const QString resolvedPlugin = resolved(given);
        // The name and record tests look at the path as written. This one follows links, so a
        // "Plug-ins" that links out of the application folder is refused. Equality needs its own
        // test because isInside accepts it. The first matching record decides, and later ones are
        // not tried.
        if (resolvedApp.isEmpty() || resolvedPlugin.isEmpty() || !isInside(resolvedPlugin, resolvedApp)
            || resolvedPlugin == resolvedApp)
            return {QStringLiteral("the plug-in folder is not inside the application's folder: ") + pluginDir, {}};
        return {{}, appDir};
    }
    return {QStringLiteral("no detected ") + appType + QLatin1Char(' ') + version + QStringLiteral(" has the plug-in folder ")
                + pluginDir,
            {}};
}

QString pluginFolderToOpen(const QVariantList& records, const QString& target)
{
    if (target.isEmpty())
        return {};
    const QFileInfo info(target);
    if (!info.exists())
        return {};
    // A folder is resolved itself. For a file, its containing folder is resolved; if the file is a
    // link, that is the folder holding the link, not the one it points to.
    const QString folder = info.isDir() ? info.canonicalFilePath() : QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return {};
    for (const QVariant& value : records) {
        const QString pluginDir = value.toMap().value(QStringLiteral("pluginDir")).toString();
        const QString canonical = QFileInfo(pluginDir).canonicalFilePath();
        // A record whose folder no longer exists resolves to an empty path and is passed over. The
        // folder returned is the resolved one, not the text of `target`.
        if (!canonical.isEmpty() && isInside(folder, canonical))
            return folder;
    }
    return {};
}

}  // namespace Kernova::Connectors
