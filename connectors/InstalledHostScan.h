#pragma once

#include "connectors/WinePrefix.h"
#include "connectors/WineRegistryFile.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

namespace Kernova::Connectors {

// The controller's state a scan needs, copied on the GUI thread when the
// scan starts; the scan thread reads nothing else of the controller.
struct InstalledHostScanState {
    bool illustratorConnected = false;
    bool photoshopConnected = false;
    bool inDesignConnected = false;
    bool affinityConnected = false;
    bool affinityRunning = false;
    bool drawvaneConnected = false;
    bool drawvaneRunning = false;
    bool corelConnected = false;
    bool corelRunning = false;
    QString illustratorName;
    QString photoshopName;
    QString inDesignName;
    QSet<QString> connectedIllustratorVersions;
    bool hasDrawvaneClient = false;
    QString drawvaneControllerVersion;
    QSet<QString> syncedFromServer;
    QMap<QString, bool> autoActivate;  // by appType; absent: off
};

// Where the scan looks: the Wine prefixes (WinePrefix::findPrefixes) and a
// native Drawvane's data folder ($XDG_DATA_HOME/Drawvane).
struct InstalledHostPlaces {
    QStringList prefixes;
    QString nativeDrawvaneFolder;
};

// One scan for the design applications installed in the Wine prefixes. Each
// result is an InstalledHostApp map (appType, appName, version,
// detailedVersion, appDir, pluginDir, isInstalled, isConnected,
// isSyncedFromServer, iconCode, accentColor, autoActivate), sorted by
// installedHostLessThan.
//
// Registry values and folder names are data: the scan only tests whether
// the places they name exist and lists folders (never recursively); the one
// file it opens is InDesign.exe, through the bounded version reader.
class InstalledHostScan {
public:
    InstalledHostScan(InstalledHostScanState state, InstalledHostPlaces places);
    ~InstalledHostScan();

    QVariantList run();

    // The one step every candidate passes; true when it became a record.
    bool addDetectedHost(const QString& appType, const QString& name, const QString& version, const QString& appDir,
                         const QString& pluginDir, const QString& iconCode, const QString& accentColor);

    static bool pluginFilePresent(const QString& folder, const QString& baseName, const QString& extension,
                                  const QString& version);
    static int hostSortRank(const QString& appType);
    static bool installedHostLessThan(const QVariant& a, const QVariant& b);
    // Name with the version and the detailed version added as shown.
    static QString displayName(const QString& name, const QString& version, const QString& detailedVersion);
    // CorelDRAW's edition number in a folder name as a year ("27": "2026").
    static QString corelVersionOfFolder(const QString& folderName);

    // What the scan looks for and where, said to a user who sees none found.
    static QString searchHint();

    // What went wrong reading the prefixes (refused registry files), for the log.
    QStringList problems() const { return m_problems; }

private:
    struct Prefix;

    void scanAppPaths(const Prefix& prefix);
    void scanUninstallEntries(const Prefix& prefix);
    void scanAdobeFolders(const Prefix& prefix);
    void scanAffinity();
    void scanDrawvane();
    void scanCorel(const Prefix& prefix);

    InstalledHostScanState m_state;
    InstalledHostPlaces m_places;
    std::vector<std::unique_ptr<Prefix>> m_prefixes;
    const Prefix* m_current = nullptr;  // the prefix whose candidates are being added
    QVariantList m_list;
    QSet<QString> m_takenPluginDirs;
    QSet<QString> m_takenKeys;
    QStringList m_problems;
};

}  // namespace Kernova::Connectors
