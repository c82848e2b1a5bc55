#pragma once

#include <QString>
#include <QVariantList>

// The connector plug-in packages of the design applications, and the
// checks that come before anything is written into an application's folder.
namespace Kernova::Connectors {

// "ai" and "id": 2023 to 2026; "ps": 2023, 2024 and 2026; "corel": 2026;
// "ae": 2023 to 2026.
bool isSupportedConnectorVersion(const QString& appType, const QString& version);
// appType + "_" + version, e.g. "ai_2024".
QString connectorHostKey(const QString& appType, const QString& version);

struct ConnectorPackage {
    QString downloadPath;   // below the download server's address
    QString cacheFileName;  // in the plug-in cache folder
    QString installedFile;  // in the plug-in folder once installed
};
// Empty for an unknown type.
ConnectorPackage connectorPackage(const QString& appType, const QString& version);

// The record of the last scan that a plug-in folder given from outside must
// match: same appType and version, the same pluginDir, a plug-in folder by
// name ("Plug-ins", "Plug-Ins" or "Addons/Kernova") and, links resolved,
// inside the record's application folder. Empty reason when it does.
struct PluginDirCheck {
    QString reason;  // why the folder is refused; empty when accepted
    QString appDir;  // of the matching record
};
PluginDirCheck checkPluginDir(const QVariantList& records, const QString& appType, const QString& version,
                              const QString& pluginDir);

// The folder openPluginFolder may open for `target`: the target when it is
// a folder, its folder for a file, and only when that folder is a record's
// plug-in folder or lies inside one. Empty otherwise.
QString pluginFolderToOpen(const QVariantList& records, const QString& target);

}  // namespace Kernova::Connectors
