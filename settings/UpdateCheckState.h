#pragma once

#include "settings/UpdateInfo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Kernova::Settings {

// What the program knows of its updates: the last check and the newest
// version seen (both kept in the settings store), the service's last answer
// of this run and the status line the views show.
class UpdateCheckState {
public:
    // Reads the stored check; an update is available when the stored version
    // is newer than `appVersion`.
    explicit UpdateCheckState(const QString& appVersion);

    QString status() const { return m_status; }
    void setStatus(const QString& status) { m_status = status; }
    bool checking() const { return m_checking; }
    void setChecking(bool checking) { m_checking = checking; }
    bool available() const { return m_available; }
    void setAvailable(bool available) { m_available = available; }

    QString latestVersion() const { return m_latestVersion; }
    QString downloadUrl() const { return m_downloadUrl; }
    QString releaseNotes() const { return m_releaseNotes; }
    // "Never checked" before the first check.
    QString lastCheckedTime() const { return m_lastCheckedTime; }
    QString headline() const { return m_headline; }
    QStringList changelog() const { return m_changelog; }
    QString packageSizeHuman() const { return m_packageSizeHuman; }
    bool hasPackage() const { return !m_packageUrl.isEmpty(); }
    QString packageSha256() const { return m_packageSha256; }
    QByteArray packageSignature() const { return m_packageSignature; }
    const ServerNotice& notice() const { return m_notice; }

    // Takes a good answer and stores the check (now) and its version; true
    // when the answer carried a notice. Fields the answer leaves out keep
    // their value, except the signature, which belongs to its package.
    bool take(const UpdateInfo& info);

    // The package's address made absolute (https when it names no scheme),
    // with its hash in the query; empty when the answer named no package.
    QString packageAddress() const;
    // The installer page with its hash in the query; empty when none was named.
    QString installerAddress() const;
    // Whether the installer page is one the program would open.
    bool downloadPageAvailable() const;

private:
    QString m_status = QStringLiteral("Ready");
    bool m_checking = false;
    bool m_available = false;
    QString m_latestVersion;
    QString m_downloadUrl;
    QString m_releaseNotes;
    QString m_lastCheckedTime;
    QString m_headline;
    QStringList m_changelog;
    QString m_packageSizeHuman;
    QString m_packageUrl;
    QString m_packageSha256;
    QString m_installerSha256;
    QByteArray m_packageSignature;
    ServerNotice m_notice;
};

// Appends "<sep>key=value" with "&" when the address already has a query.
QString withQueryItem(const QString& address, const QString& item);

}  // namespace Kernova::Settings
