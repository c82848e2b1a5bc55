#include "connectors/InstalledHostScan.h"

#include "connectors/PeFileVersion.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace Kernova::Connectors {

namespace {

const QString kAffinityDescription = QStringLiteral("Direct font synchronization & missing font inspector");
const QString kDrawvaneDescription = QStringLiteral("Direct font synchronization & auto-activation");

struct AdobeHost {
    const char* type;
    const char* baseName;
    const char* executable;
    const char* iconCode;
    const char* accent;
    const char* pluginFolder;
};

constexpr AdobeHost kAdobeHosts[] = {
    {"ai", "Adobe Illustrator", "Illustrator.exe", "Ai", "#ff9a00", "Plug-ins"},
    {"ps", "Adobe Photoshop", "Photoshop.exe", "Ps", "#31a8ff", "Plug-ins"},
    {"id", "Adobe InDesign", "InDesign.exe", "Id", "#ff3366", "Plug-Ins"},
};

const AdobeHost* adobeHost(const QString& type)
{
    for (const AdobeHost& host : kAdobeHosts) {
        if (type == QLatin1String(host.type))
            return &host;
    }
    return nullptr;
}

QString text(const char* latin) { return QString::fromLatin1(latin); }

bool exists(const QString& path) { return QFileInfo::exists(path); }
bool isFolder(const QString& path) { return QFileInfo(path).isDir(); }

// The subfolders of a folder, no "." or "..", unsorted, not followed further.
QStringList subfolders(const QString& folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
}

// Classification by a lower-cased name: "ai", "ps", "id" or empty.
QString adobeTypeOfName(const QString& lowerName)
{
    if (lowerName.contains(QLatin1String("illustrator")))
        return QStringLiteral("ai");
    if (lowerName.contains(QLatin1String("photoshop")) && !lowerName.contains(QLatin1String("elements")))
        return QStringLiteral("ps");
    if (lowerName.contains(QLatin1String("indesign")))
        return QStringLiteral("id");
    return {};
}

bool versionAccepted(const QString& type, const QString& version)
{
    static const QStringList adobeYears = {QStringLiteral("2023"), QStringLiteral("2024"), QStringLiteral("2025"),
                                           QStringLiteral("2026")};
    if (type == QLatin1String("ai") || type == QLatin1String("id"))
        return adobeYears.contains(version);
    if (type == QLatin1String("ps"))
        return version != QLatin1String("2025") && adobeYears.contains(version);
    if (type == QLatin1String("corel"))
        return version == QLatin1String("2026");
    return type == QLatin1String("affinity") || type == QLatin1String("drawvane");
}

}  // namespace

struct InstalledHostScan::Prefix {
    WinePrefix prefix;
    std::optional<WineRegistryFile> machine;  // system.reg
    std::optional<WineRegistryFile> user;     // user.reg
    QStringList drives;
    QStringList homes;
};

InstalledHostScan::InstalledHostScan(InstalledHostScanState state, InstalledHostPlaces places)
    : m_state(std::move(state)), m_places(std::move(places))
{
}

InstalledHostScan::~InstalledHostScan() = default;

QVariantList InstalledHostScan::run()
{
    for (const QString& root : m_places.prefixes) {
        auto prefix = std::make_unique<Prefix>(Prefix{WinePrefix(root), std::nullopt, std::nullopt, {}, {}});
        std::string error;
        prefix->machine = WineRegistryFile::load(prefix->prefix.systemRegistry().toStdString(), &error);
        if (!prefix->machine && exists(prefix->prefix.systemRegistry()))
            m_problems << QString::fromStdString(error);
        error.clear();
        prefix->user = WineRegistryFile::load(prefix->prefix.userRegistry().toStdString(), &error);
        if (!prefix->user && exists(prefix->prefix.userRegistry()))
            m_problems << QString::fromStdString(error);
        prefix->drives = prefix->prefix.driveRoots();
        prefix->homes = prefix->prefix.userHomes();
        m_prefixes.push_back(std::move(prefix));
    }

    for (const auto& prefix : m_prefixes)
        scanAppPaths(*prefix);
    for (const auto& prefix : m_prefixes)
        scanUninstallEntries(*prefix);
    for (const auto& prefix : m_prefixes)
        scanAdobeFolders(*prefix);
    scanAffinity();
    scanDrawvane();
    for (const auto& prefix : m_prefixes)
        scanCorel(*prefix);
    m_current = nullptr;

    std::sort(m_list.begin(), m_list.end(), installedHostLessThan);
    return m_list;
}

void InstalledHostScan::scanAppPaths(const Prefix& prefix)
{
    m_current = &prefix;
    static const std::string kAppPaths = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
    for (const auto* registry : {&prefix.machine, &prefix.user}) {
        if (!registry->has_value())
            continue;
        for (const AdobeHost& host : kAdobeHosts) {
            const std::string key = kAppPaths + host.executable;
            QString value = QString::fromStdString((*registry)->value(key, ""));
            if (value.isEmpty())
                value = QString::fromStdString((*registry)->value(key, "Path"));
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                value = value.mid(1, value.size() - 2);
            const QString path = prefix.prefix.translate(value);
            if (path.isEmpty() || !exists(path))
                continue;
            const QFileInfo info(path);
            const QString start = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
            QString appDir;
            QDir current(start);
            for (int level = 0; level < 4; ++level) {
                if (isFolder(current.filePath(QStringLiteral("Plug-ins")))
                    || isFolder(current.filePath(QStringLiteral("Plug-Ins")))
                    || isFolder(current.filePath(QStringLiteral("Support Files/Plug-ins")))) {
                    appDir = current.absolutePath();
                    break;
                }
                if (!current.cdUp())
                    break;
            }
            if (appDir.isEmpty())
                appDir = start;
            addDetectedHost(text(host.type), text(host.baseName), QString(), appDir,
                            appDir + QLatin1Char('/') + text(host.pluginFolder), text(host.iconCode),
                            text(host.accent));
        }
    }
}

void InstalledHostScan::scanUninstallEntries(const Prefix& prefix)
{
    m_current = &prefix;
    struct Source {
        const std::optional<WineRegistryFile>* registry;
        const char* key;
    };
    const Source sources[] = {
        {&prefix.machine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
        {&prefix.machine, "Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
        {&prefix.user, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
    };
    for (const Source& source : sources) {
        if (!source.registry->has_value())
            continue;
        const WineRegistryFile& registry = **source.registry;
        for (const std::string& subkey : registry.subkeys(source.key)) {
            const std::string key = std::string(source.key) + '\\' + subkey;
            const QString displayName = QString::fromStdString(registry.value(key, "DisplayName"));
            if (displayName.isEmpty())
                continue;
            QString installFolder = prefix.prefix.translate(QString::fromStdString(registry.value(key, "InstallLocation")));
            const QString icon = QString::fromStdString(registry.value(key, "DisplayIcon"));
            if (registry.value(key, "InstallLocation").empty() && !icon.isEmpty()) {
                QString iconPath = icon;
                iconPath.remove(QLatin1Char('"'));
                iconPath = iconPath.trimmed();
                const qsizetype comma = iconPath.indexOf(QLatin1Char(','));
                if (comma >= 0)
                    iconPath = iconPath.left(comma).trimmed();
                const QString path = prefix.prefix.translate(iconPath);
                if (!path.isEmpty() && exists(path)) {
                    const QFileInfo info(path);
                    installFolder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
                }
            }
            if (installFolder.isEmpty() || !exists(installFolder))
                continue;
            const QString type = adobeTypeOfName(displayName.toLower());
            const AdobeHost* host = adobeHost(type);
            if (host == nullptr)
                continue;
            // The display name becomes a folder name below: one part only.
            const bool nameIsPart = !displayName.contains(QLatin1Char('/')) && displayName != QLatin1String("..")
                                 && displayName != QLatin1String(".");
            const QString sub = installFolder + QLatin1Char('/') + displayName;
            QString appDir = installFolder;
            const QString exe = QLatin1Char('/') + text(host->executable);
            if (type == QLatin1String("ai")) {
                static const QString deep = QStringLiteral("/Support Files/Contents/Windows/Illustrator.exe");
                if (!exists(installFolder + exe) && !exists(installFolder + deep) && nameIsPart
                    && (exists(sub + deep) || exists(sub + exe)))
                    appDir = sub;
            } else if (!exists(installFolder + exe) && nameIsPart && exists(sub + exe)) {
                appDir = sub;
            }
            addDetectedHost(type, displayName, QString(), appDir,
                            appDir + QLatin1Char('/') + text(host->pluginFolder), text(host->iconCode),
                            text(host->accent));
        }
    }
}

void InstalledHostScan::scanAdobeFolders(const Prefix& prefix)
{
    m_current = &prefix;
    static const QStringList folders = {
        QStringLiteral("Program Files"),        QStringLiteral("Program Files (x86)"),
        QStringLiteral("Program Files/Adobe"),  QStringLiteral("Program Files (x86)/Adobe"),
        QStringLiteral("Adobe"),                QStringLiteral("Adobe CC"),
        QStringLiteral("ADOBE CC SUBSCRIPTION"), QStringLiteral("Software/Adobe"),
        QStringLiteral("Apps/Adobe")};
    for (const QString& drive : prefix.drives) {
        const QString base = drive == QLatin1String("/") ? QString() : drive;
        for (const QString& folder : folders) {
            const QString parent = base + QLatin1Char('/') + folder;
            if (!isFolder(parent))
                continue;
            for (const QString& name : subfolders(parent)) {
                const AdobeHost* host = adobeHost(adobeTypeOfName(name.toLower()));
                if (host == nullptr)
                    continue;
                const QString appDir = parent + QLatin1Char('/') + name;
                addDetectedHost(text(host->type), text(host->baseName), QString(), appDir,
                                appDir + QLatin1Char('/') + text(host->pluginFolder), text(host->iconCode),
                                text(host->accent));
            }
        }
    }
}

void InstalledHostScan::scanAffinity()
{
    const bool flagged = m_state.affinityConnected || m_state.affinityRunning;
    QString version = QStringLiteral("3.x");
    QString appDir;
    const Prefix* found = nullptr;
    for (const auto& prefix : m_prefixes) {
        for (const QString& home : prefix->homes) {
            const QString packages = home + QStringLiteral("/AppData/Local/Packages");
            for (const QString& name : subfolders(packages)) {
                const QString lower = name.toLower();
                if (!lower.contains(QLatin1String("affinity")) && !lower.contains(QLatin1String("serif")))
                    continue;
                appDir = packages + QLatin1Char('/') + name;
                if (lower.contains(QLatin1String("canva")) || lower.contains(QLatin1String("3.")))
                    version = QStringLiteral("3.x");
                else if (lower.contains(QLatin1String("2.")))
                    version = QStringLiteral("2.x");
                break;
            }
            if (!appDir.isEmpty())
                break;
        }
        if (!appDir.isEmpty()) {
            found = prefix.get();
            break;
        }
    }
    if (appDir.isEmpty() && !flagged) {
        static const QStringList folders = {QStringLiteral("Program Files/Affinity"),
                                            QStringLiteral("Program Files/Serif"), QStringLiteral("Affinity")};
        for (const auto& prefix : m_prefixes) {
            for (const QString& drive : prefix->drives) {
                const QString base = drive == QLatin1String("/") ? QString() : drive;
                for (const QString& folder : folders) {
                    if (isFolder(base + QLatin1Char('/') + folder)) {
                        appDir = base + QLatin1Char('/') + folder;
                        break;
                    }
                }
                if (!appDir.isEmpty())
                    break;
            }
            if (!appDir.isEmpty()) {
                found = prefix.get();
                break;
            }
        }
    }
    if (appDir.isEmpty()) {
        for (const auto& prefix : m_prefixes) {
            for (const QString& home : prefix->homes) {
                if (isFolder(home + QStringLiteral("/AppData/Local/Affinity"))) {
                    appDir = home + QStringLiteral("/AppData/Local/Affinity");
                    found = prefix.get();
                    break;
                }
            }
            if (!appDir.isEmpty())
                break;
        }
    }
    if (!flagged && appDir.isEmpty())
        return;
    m_current = found;
    addDetectedHost(QStringLiteral("affinity"), QStringLiteral("Serif Affinity Suite"), version,
                    appDir.isEmpty() ? QStringLiteral("Affinity") : appDir, kAffinityDescription, QStringLiteral("Af"),
                    QStringLiteral("#22c55e"));
}

QString InstalledHostScan::searchHint()
{
    return QStringLiteral(
        "No design applications were found. Kernova looks for Adobe Illustrator, Photoshop, InDesign, After Effects, "
        "CorelDRAW and Affinity installed in Wine prefixes ($WINEPREFIX, ~/.wine, ~/.local/share/wineprefixes, "
        "Bottles and CrossOver bottles, and the prefixes added in the settings), and for Drawvane. Install one, then "
        "press Rescan Applications to look again.");
}

void InstalledHostScan::scanDrawvane()
{
    const QString version = m_state.hasDrawvaneClient ? m_state.drawvaneControllerVersion : QString();
    QString appDir;
    const Prefix* found = nullptr;
    for (const auto& prefix : m_prefixes) {
        for (const QString& home : prefix->homes) {
            if (isFolder(home + QStringLiteral("/AppData/Local/Drawvane"))) {
                appDir = home + QStringLiteral("/AppData/Local/Drawvane");
                found = prefix.get();
                break;
            }
        }
        if (!appDir.isEmpty())
            break;
    }
    if (appDir.isEmpty() && !m_places.nativeDrawvaneFolder.isEmpty() && isFolder(m_places.nativeDrawvaneFolder))
        appDir = QDir::cleanPath(m_places.nativeDrawvaneFolder);
    if (appDir.isEmpty()) {
        for (const auto& prefix : m_prefixes) {
            const QString programFolder = prefix->prefix.translate(QStringLiteral("C:/Program Files/Drawvane"));
            if (!programFolder.isEmpty() && isFolder(programFolder)) {
                appDir = programFolder;
                found = prefix.get();
                break;
            }
        }
    }
    if (appDir.isEmpty() && !m_state.drawvaneRunning && !m_state.drawvaneConnected)
        return;
    m_current = found;
    addDetectedHost(QStringLiteral("drawvane"), QStringLiteral("Drawvane"), version,
                    appDir.isEmpty() ? QStringLiteral("Drawvane") : appDir, kDrawvaneDescription, QStringLiteral("Dv"),
                    QStringLiteral("#e8573f"));
}

void InstalledHostScan::scanCorel(const Prefix& prefix)
{
    m_current = &prefix;
    static const QStringList folders = {QStringLiteral("Program Files/Corel"), QStringLiteral("Program Files (x86)/Corel"),
                                        QStringLiteral("Program Files/CorelDRAW Graphics Suite"),
                                        QStringLiteral("Program Files (x86)/CorelDRAW Graphics Suite")};
    for (const QString& drive : prefix.drives) {
        const QString base = drive == QLatin1String("/") ? QString() : drive;
        for (const QString& folder : folders) {
            const QString parent = base + QLatin1Char('/') + folder;
            if (!isFolder(parent))
                continue;
            const bool parentNamed = parent.toLower().contains(QLatin1String("coreldraw"));
            for (const QString& name : subfolders(parent)) {
                const QString sub = parent + QLatin1Char('/') + name;
                if (!name.toLower().contains(QLatin1String("coreldraw")) && !parentNamed
                    && !exists(sub + QStringLiteral("/Programs64/CorelDrw.exe"))
                    && !exists(sub + QStringLiteral("/Programs/CorelDrw.exe")))
                    continue;
                QString pluginDir = sub + QStringLiteral("/Programs64/Addons/Kernova");
                if (!isFolder(sub + QStringLiteral("/Programs64/Addons")) && isFolder(sub + QStringLiteral("/Programs/Addons")))
                    pluginDir = sub + QStringLiteral("/Programs/Addons/Kernova");
                addDetectedHost(QStringLiteral("corel"), QStringLiteral("CorelDRAW Graphics Suite"),
                                corelVersionOfFolder(name), sub, pluginDir, QStringLiteral("Cd"),
                                QStringLiteral("#22c55e"));
            }
        }
    }
}

QString InstalledHostScan::corelVersionOfFolder(const QString& folderName)
{
    static const QRegularExpression pattern(QStringLiteral("\\b(20\\d{2}|X\\d+|\\d{2})\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(folderName);
    if (!match.hasMatch())
        return {};
    const QString capture = match.captured(1);
    if (capture == QLatin1String("27"))
        return QStringLiteral("2026");
    if (capture == QLatin1String("26"))
        return QStringLiteral("2025");
    if (capture == QLatin1String("25"))
        return QStringLiteral("2024");
    if (capture == QLatin1String("24"))
        return QStringLiteral("2022");
    return capture;
}

QString InstalledHostScan::displayName(const QString& name, const QString& version, const QString& detailedVersion)
{
    QString shown = name;
    if (!version.isEmpty() && !shown.contains(version))
        shown += QLatin1Char(' ') + version;
    if (!detailedVersion.isEmpty())
        shown += QStringLiteral(" (v") + detailedVersion + QLatin1Char(')');
    return shown;
}

bool InstalledHostScan::addDetectedHost(const QString& appType, const QString& name, const QString& version,
                                        const QString& appDir, const QString& pluginDir, const QString& iconCode,
                                        const QString& accentColor)
{
    if (appDir.isEmpty() || pluginDir.isEmpty())
        return false;
    const QString pluginKey = QDir::cleanPath(pluginDir).toLower();
    if (m_takenPluginDirs.contains(pluginKey))
        return false;
    const bool described = appType == QLatin1String("affinity") || appType == QLatin1String("drawvane");
    if (!described && !isFolder(appDir))
        return false;

    QString accepted = version;
    if (accepted.isEmpty()) {
        // The year is looked for in the application's own path (below its
        // prefix, whose folder name is the user's choice) and its name.
        QString place = appDir;
        if (m_current != nullptr && place.startsWith(m_current->prefix.root() + QLatin1Char('/')))
            place = place.mid(m_current->prefix.root().size());
        static const QRegularExpression year(QStringLiteral("\\b(20\\d{2})\\b"));
        const QRegularExpressionMatch match = year.match(place + QLatin1Char(' ') + name);
        if (match.hasMatch())
            accepted = match.captured(1);
        else if (!described)
            return false;
    }
    if (!versionAccepted(appType, accepted))
        return false;
    const QString key = appType + QLatin1Char('_') + accepted;
    if (m_takenKeys.contains(key))
        return false;
    m_takenKeys.insert(key);
    m_takenPluginDirs.insert(pluginKey);

    QString detailedVersion;
    if (appType == QLatin1String("id")) {
        const QString exe = appDir + QStringLiteral("/InDesign.exe");
        if (QFileInfo(exe).isFile()) {
            if (const auto fileVersion = readPeFileVersionOfFile(exe.toStdString()))
                detailedVersion = QStringLiteral("%1.%2").arg(fileVersion->major).arg(fileVersion->minor);
        }
    }

    bool installed = false;
    bool connected = false;
    const auto plugin = [&](const char* base, const char* extension) {
        return pluginFilePresent(pluginDir, text(base), text(extension), accepted);
    };
    if (appType == QLatin1String("ai")) {
        if (m_state.illustratorConnected
            && (m_state.illustratorName.isEmpty() || m_state.illustratorName.contains(accepted)
                || m_state.connectedIllustratorVersions.contains(accepted))) {
            installed = connected = true;
        } else {
            installed = plugin("Kernova Connector", ".aip");
        }
    } else if (appType == QLatin1String("ps")) {
        if (m_state.photoshopConnected
            && (m_state.photoshopName.isEmpty() || m_state.photoshopName.contains(accepted))) {
            installed = connected = true;
        } else {
            installed = plugin("Kernova Connector PS", ".8li");
        }
    } else if (appType == QLatin1String("id")) {
        if (m_state.inDesignConnected && (m_state.inDesignName.isEmpty() || m_state.inDesignName.contains(accepted))) {
            installed = connected = true;
        } else {
            installed = plugin("Kernova Connector", ".pln") || plugin("Kernova Connector ID", ".pln")
                     || (!detailedVersion.isEmpty()
                         && pluginFilePresent(pluginDir, QStringLiteral("Kernova Connector ID"), QStringLiteral(".pln"),
                                              detailedVersion));
        }
    } else if (appType == QLatin1String("affinity")) {
        installed = true;
        connected = m_state.affinityConnected || m_state.affinityRunning;
    } else if (appType == QLatin1String("drawvane")) {
        installed = true;
        connected = m_state.drawvaneConnected || m_state.drawvaneRunning;
    } else if (appType == QLatin1String("corel")) {
        connected = m_state.corelConnected || m_state.corelRunning;
        installed = m_state.corelConnected
                 || (isFolder(pluginDir)
                     && (plugin("KernovaCorelConnector", ".dll") || plugin("Kernova Connector", ".dll")));
        if (!installed && m_current != nullptr) {
            // Each user's APPDATA in the prefix the suite was found in.
            for (const QString& home : m_current->homes) {
                if (exists(home + QStringLiteral("/AppData/Roaming/Corel/CorelDRAW Graphics Suite ") + accepted
                           + QStringLiteral("/Addons/Kernova/KernovaCorelConnector.dll"))) {
                    installed = true;
                    break;
                }
            }
        }
    }

    QVariantMap record;
    record.insert(QStringLiteral("appType"), appType);
    record.insert(QStringLiteral("appName"), displayName(name, accepted, detailedVersion));
    record.insert(QStringLiteral("version"), accepted);
    record.insert(QStringLiteral("detailedVersion"), detailedVersion);
    record.insert(QStringLiteral("appDir"), appDir);
    record.insert(QStringLiteral("pluginDir"), pluginDir);
    record.insert(QStringLiteral("isInstalled"), installed);
    record.insert(QStringLiteral("isConnected"), connected);
    record.insert(QStringLiteral("isSyncedFromServer"), m_state.syncedFromServer.contains(key));
    record.insert(QStringLiteral("iconCode"), iconCode);
    record.insert(QStringLiteral("accentColor"), accentColor);
    record.insert(QStringLiteral("autoActivate"), m_state.autoActivate.value(appType, false));
    m_list.append(record);
    return true;
}

bool InstalledHostScan::pluginFilePresent(const QString& folder, const QString& baseName, const QString& extension,
                                          const QString& version)
{
    const QDir dir(folder);
    if (!isFolder(folder))
        return false;
    if (exists(dir.filePath(baseName + extension)))
        return true;
    if (!version.isEmpty() && exists(dir.filePath(baseName + QLatin1Char(' ') + version + extension)))
        return true;
    // Only the installer's names: a user's own "Kernova…" file is not the
    // connector, and removal (which takes the same names) leaves it.
    return !dir.entryList({baseName + QLatin1Char('*') + extension}, QDir::Files, QDir::Unsorted).isEmpty();
}

int InstalledHostScan::hostSortRank(const QString& appType)
{
    static const char* const order[] = {"ai", "ps", "id", "ae", "affinity", "drawvane", "figma", "corel"};
    for (int i = 0; i < 8; ++i) {
        if (appType == QLatin1String(order[i]))
            return i + 1;
    }
    return 9;
}

bool InstalledHostScan::installedHostLessThan(const QVariant& a, const QVariant& b)
{
    const QVariantMap left = a.toMap();
    const QVariantMap right = b.toMap();
    const int leftRank = hostSortRank(left.value(QStringLiteral("appType")).toString());
    const int rightRank = hostSortRank(right.value(QStringLiteral("appType")).toString());
    if (leftRank != rightRank)
        return leftRank < rightRank;
    return left.value(QStringLiteral("version")).toString().compare(right.value(QStringLiteral("version")).toString())
         > 0;
}

}  // namespace Kernova::Connectors
