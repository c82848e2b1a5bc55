#include "platform/UserFontFiles.h"

#include <QDir>
#include <QProcess>

namespace Kernova::Platform {

QStringList userInstalledFontFolders()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!dataHome.startsWith(QLatin1Char('/')))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return {QDir::cleanPath(dataHome + QStringLiteral("/fonts")), QDir::cleanPath(QDir::homePath() + QStringLiteral("/.fonts"))};
}

bool refreshFontconfigCache(const QStringList& folders, QString* error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("fc-cache"), folders);
    if (!process.waitForStarted(5000)) {
        if (error)
            *error = QStringLiteral("fc-cache could not be started: ") + process.errorString();
        return false;
    }
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(2000);
        if (error)
            *error = QStringLiteral("fc-cache did not finish within 30 seconds");
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("fc-cache returned exit code %1").arg(process.exitCode());
        return false;
    }
    return true;
}

}  // namespace Kernova::Platform
