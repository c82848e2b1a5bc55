/*
 * Gives the user's font folders as Qt strings and runs fc-cache over a list of folders, blocking
 * the calling thread until the program ends or a time limit passes.
 */
#include "platform/UserFontFiles.h"

#include "platform/DataPaths.h"

#include <QDir>
#include <QProcess>

namespace Kernova::Platform {

QStringList userInstalledFontFolders()
{
    QStringList folders;
    for (const std::filesystem::path& folder : userFontFolders())
        folders << QString::fromStdString(folder.string());
    return folders;
}

// `error` may be null and is written only on failure, so a caller must go by the return value and
// not by an old text in it.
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
        // The second wait lets the killed process be reaped before the QProcess object is
        // destroyed.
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
