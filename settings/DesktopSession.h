#pragma once

#include <QString>

namespace Kernova::Settings {

// This computer and its user as the views name them, and the entry that
// starts the program at login (the entry on disk is the truth).
class DesktopSession {
public:
    // Reads the host and user names and whether the entry exists.
    DesktopSession();

    // The host name; "Linux Workstation" when it has none.
    QString deviceName() const { return m_deviceName; }
    // The first word of the full name in the user's password entry, when set
    // and not the login name; empty otherwise.
    QString userFirstName() const { return m_userFirstName; }

    bool launchAtLogin() const { return m_launchAtLogin; }
    // Writes or removes the entry and reads back whether it exists; whether
    // that changed. A write that did not land leaves launchAtLogin() unlike
    // `enabled`.
    bool setLaunchAtLogin(bool enabled);
    // Where the entry lives.
    static QString launchEntryPath();

private:
    QString m_deviceName;
    QString m_userFirstName;
    bool m_launchAtLogin = false;
};

}  // namespace Kernova::Settings
