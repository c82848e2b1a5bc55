/*
 * Keeps the update state the views read. The constructor restores the last check from the stored
 * settings, and take() later overwrites it with a parsed answer and stores the time and version
 * for the next run. The address methods build links on demand from the fields take() filled, so
 * before the first answer of a run they return empty texts.
 */
#include "settings/UpdateCheckState.h"

#include "platform/ProgramSettings.h"
#include "settings/SettingsStore.h"

#include <QDateTime>

namespace Kernova::Settings {

namespace {
constexpr const char* kLastCheckedKey = "Update/LastCheckedEpoch";
constexpr const char* kLatestVersionKey = "Update/LatestVersion";
const QString kCheckedFormat = QStringLiteral("MMM d, yyyy h:mm ap");
}  // namespace

QString withQueryItem(const QString& address, const QString& item)
{
    // "host/p" with "sha=AB" becomes "host/p?sha=AB", while "host/p?x=1" becomes
    // "host/p?x=1&sha=AB".
    return address + (address.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + item;
}

UpdateCheckState::UpdateCheckState(const QString& appVersion)
{
    const SettingsStore store;
    m_latestVersion = store.text(kLatestVersionKey, QString());
    // A missing or non-numeric value reads as 0, which the next line shows as "Never checked".
    const qint64 checked = Kernova::Platform::ProgramSettings().value(QLatin1String(kLastCheckedKey), 0).toLongLong();
    m_lastCheckedTime = checked < 1 ? QStringLiteral("Never checked")
                                    : QDateTime::fromSecsSinceEpoch(checked).toString(kCheckedFormat);
    // Lets a version found in an earlier run be offered again before any new check; once the
    // program itself has reached that version the state stays "Ready".
    if (!m_latestVersion.isEmpty() && isNewerVersion(m_latestVersion, appVersion)) {
        m_available = true;
        m_status = QStringLiteral("Update Available (v%1 is ready to download)").arg(m_latestVersion);
    }
}

// Leaves the status line and the available flag alone; the caller sets them through their setters.
bool UpdateCheckState::take(const UpdateInfo& info)
{
    if (info.headline)
        m_headline = *info.headline;
    if (info.changelog)
        m_changelog = *info.changelog;
    // Assigned even when empty, so an answer without a package makes hasPackage() false.
    m_packageUrl = info.packageUrl;
    m_packageSizeHuman = info.packageSizeHuman;
    if (info.installerSha256)
        m_installerSha256 = *info.installerSha256;
    if (info.packageSha256)
        m_packageSha256 = *info.packageSha256;
    m_packageSignature = info.packageSignature;
    if (info.notice)
        m_notice = *info.notice;
    m_latestVersion = info.version;
    m_downloadUrl = info.downloadUrl;
    m_releaseNotes = info.releaseNotes;
    SettingsStore::write(kLastCheckedKey, QDateTime::currentSecsSinceEpoch());
    SettingsStore::write(kLatestVersionKey, info.version);
    m_lastCheckedTime = QDateTime::currentDateTime().toString(kCheckedFormat);
    return info.notice.has_value();
}

QString UpdateCheckState::packageAddress() const
{
    QString address = m_packageUrl.trimmed();
    if (address.isEmpty())
        return {};
    if (!address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        && !address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        address.prepend(address.startsWith(QLatin1String("//")) ? QStringLiteral("https:") : QStringLiteral("https://"));
    // An address already carrying "sha=" is left as it is, so the query never gets a second hash
    // from here.
    if (!m_packageSha256.isEmpty() && !address.contains(QLatin1String("sha=")))
        address = withQueryItem(address, QStringLiteral("sha=") + m_packageSha256);
    return address;
}

QString UpdateCheckState::installerAddress() const
{
    QString address = m_downloadUrl.trimmed();
    if (address.isEmpty())
        return {};
    if (!m_installerSha256.isEmpty() && !address.contains(QLatin1String("sha=")))
        address = withQueryItem(address, QStringLiteral("sha=") + m_installerSha256);
    return address;
}

bool UpdateCheckState::downloadPageAvailable() const
{
    const QString address = m_downloadUrl.trimmed();
    return !address.isEmpty() && isAcceptableUpdateAddress(QUrl(address, QUrl::TolerantMode));
}

}  // namespace Kernova::Settings
