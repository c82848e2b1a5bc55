/*
 * Formats the outcome of one resolution as a block of plain text and appends it to a log in the
 * user's data folder. The text, the path and the write are separate steps: the caller passes the
 * results of the first two to appendToMissingFontsLog. No file stays open between calls.
 */
#include "connectors/MissingFontsReportLog.h"

#include "connectors/PeerText.h"
#include "platform/DataPaths.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Kernova::Connectors {

namespace {

// A key the map lacks gives an empty string, so an incomplete entry still prints its line.
QString field(const QVariantMap& entry, const char* key)
{
    return escapePeerText(entry.value(QLatin1String(key)).toString());
}

}  // namespace

QString missingFontsReportText(const MissingFontsOutcome& outcome, const QDateTime& when)
{
    const QString rule(70, QLatin1Char('='));
    const QString dashes(70, QLatin1Char('-'));
    QString text;
    text += rule + QLatin1Char('\n');
    text += QLatin1Char('[') + when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + "] Missing Fonts Resolve Report\n";
    text += "Host Application: " + escapePeerText(outcome.hostName) + QLatin1Char('\n');
    if (!outcome.documentTitle.isEmpty())
        text += "Document: " + escapePeerText(outcome.documentTitle) + QLatin1Char('\n');
    // Skipped fonts are included in this number, so it can exceed the entries listed below it.
    text += "Total Missing Fonts Detected: " + QString::number(outcome.totalFonts) + QLatin1Char('\n');
    text += dashes + QLatin1Char('\n');
    for (const QVariant& value : outcome.resolved) {
        const QVariantMap entry = value.toMap();
        text += "  [RESOLVED] " + field(entry, "familyName") + QLatin1Char(' ') + field(entry, "styleName") + "\n";
        text += "    - PostScript: " + field(entry, "postscriptName") + "\n";
        text += "    - Library Path: " + field(entry, "filePath") + "\n";
        text += "    - Status: " + field(entry, "status") + "\n";
    }
    for (const QVariant& value : outcome.unresolved) {
        const QVariantMap entry = value.toMap();
        text += "  [UNRESOLVED] " + field(entry, "familyName") + " (" + field(entry, "postscriptName") + ")\n";
        text += "    - Status: " + field(entry, "status") + "\n";
        text += "    - Local Candidates Evaluated: " + QString::number(entry.value("candidateCount").toInt()) + "\n";
    }
    text += dashes + QLatin1Char('\n');
    // The first number is activatedCount, not the number of [RESOLVED] entries; fonts that were
    // already active are listed there too.
    text += "Summary: " + QString::number(outcome.activatedCount) + " resolved and auto-activated, "
            + QString::number(outcome.unresolved.size()) + " unresolved.\n";
    text += rule + "\n\n";
    return text;
}

QString missingFontsLogPath()
{
    return QString::fromStdString((Kernova::Platform::programDataDirectory() / "missing_fonts_report.log").string());
}

// `error` may be null; the reason is then dropped and only the false result remains.
bool appendToMissingFontsLog(const QString& path, const QString& text, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail(QStringLiteral("cannot make the folder of ") + path);
    const QByteArray bytes = text.toUtf8();
    // O_APPEND places the write at the current end of the file even when another process has
    // extended it. O_NOFOLLOW makes the open fail when the log itself is a symbolic link. The mode
    // 0600 applies only when the file is created; an existing one keeps its own.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                          0600);
    if (fd < 0)
        return fail(QStringLiteral("cannot open ") + path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    // One write: another writer's block never lands inside this one.
    const ssize_t written = ::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // Saved before close, which may change errno.
    const int writeError = errno;
    ::close(fd);
    // A short write sets no errno, so it is reported as EIO; the bytes already written stay in the
    // log.
    if (written != bytes.size())
        return fail(QStringLiteral("cannot write ") + path + QStringLiteral(": ")
                    + QString::fromLocal8Bit(std::strerror(written < 0 ? writeError : EIO)));
    return true;
}

}  // namespace Kernova::Connectors
