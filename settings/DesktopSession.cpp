/*
 * Takes the host name, the user's first name and the state of the login entry once at
 * construction, then writes or removes that entry on request and believes only what a fresh look
 * at it reports.
 */
#include "settings/DesktopSession.h"

#include "activation/FontActivator.h"
#include "platform/UserName.h"
#include "settings/SettingsStore.h"

#include <QSysInfo>

namespace Kernova::Settings {

DesktopSession::DesktopSession()
{
    m_launchAtLogin = FontActivator::isStartupEntryRegistered();
    const QString host = QSysInfo::machineHostName();
    m_deviceName = host.isEmpty() ? QStringLiteral("Linux Workstation") : host;
    m_userFirstName = Kernova::Platform::userFirstName();
}

bool DesktopSession::setLaunchAtLogin(bool enabled)
{
    // The key is written but never read: the entry itself is the truth.
    SettingsStore::write(keys::WindowsStartupHelper, enabled);
    FontActivator::registerWindowsStartupHelper(enabled);
    const bool registered = FontActivator::isStartupEntryRegistered();
    // Compared with the last known state, not with the request: asking for true while the entry
    // stays absent gives false here.
    const bool changed = registered != m_launchAtLogin;
    m_launchAtLogin = registered;
    return changed;
}

QString DesktopSession::launchEntryPath()
{
    return QString::fromStdString(FontActivator::startupEntryPath());
}

}  // namespace Kernova::Settings
