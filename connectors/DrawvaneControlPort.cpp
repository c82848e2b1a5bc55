/*
 * Makes the control port known in three places: a file read at the next login, the running session
 * and this process. The file doubles as the record of what was announced, so the session is told
 * only after a successful write.
 */
#include "connectors/DrawvaneControlPort.h"

#include "platform/AtomicFile.h"
#include "platform/DataPaths.h"
#include "platform/Logger.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>

namespace Kernova::Connectors {

QString drawvaneEnvironmentFile()
{
    // The program's own folder sits directly under the configuration root, so its parent is where
    // environment.d belongs.
    const std::filesystem::path config = Platform::configDirectory().parent_path();
    return QString::fromStdString((config / "environment.d" / "60-kernova-drawvane.conf").string());
}

EnvironmentAnnouncer sessionEnvironmentAnnouncer()
{
    return [](const QString& assignment) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.systemd1"), QStringLiteral("/org/freedesktop/systemd1"),
            QStringLiteral("org.freedesktop.systemd1.Manager"), QStringLiteral("SetEnvironment"));
        // SetEnvironment takes an array of strings, so the single assignment goes in as a
        // one-element list.
        call << QStringList{assignment};
        // Nothing waits for the answer; a session without systemd simply has no such service.
        bus.call(call, QDBus::NoBlock);
    };
}

bool publishDrawvaneControlPort(const EnvironmentAnnouncer& announce)
{
    const QString assignment = QStringLiteral("DRAWVANE_CONTROL_PORT=") + QLatin1String(kDrawvaneControlPort);
    const std::string wanted = assignment.toStdString() + "\n";
    const std::filesystem::path file = drawvaneEnvironmentFile().toStdString();
    const Platform::FileContent current = Platform::readRegularFile(file, 4096);
    bool written = false;
    if (current.status != Platform::ReadStatus::Ok || current.bytes != wanted) {
        // The error is not looked at here: a folder that could not be made shows up as a failed
        // write.
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        written = Platform::writeFileAtomically(file, wanted);
        if (!written)
            logWarn("HostConnectorController: cannot write " + file.string());
        else if (announce)
            announce(assignment);
    }
    // Done after a failed write too, since programs started from this process inherit the value.
    qputenv("DRAWVANE_CONTROL_PORT", kDrawvaneControlPort);
    return written;
}

}  // namespace Kernova::Connectors
