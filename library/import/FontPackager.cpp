/*
 * Turns a font archive on disk into font files in a target folder, in two stages. The unpacker
 * first writes the wanted entries into a private staging folder, then each staged file is copied
 * to the target under its own name or a numbered one. The staging folder belongs to a local
 * object, so it must outlive the copy loop and disappears on every return path. Failures are
 * reported through the error text and a false result, while a single font that can't be copied is
 * only logged.
 */
#include "library/import/FontPackager.h"

#include "platform/AsciiText.h"
#include "platform/Logger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

using Kernova::Text::lowerAscii;

// The first few skipped entries, for a message a person reads.
std::string describeSkipped(const std::vector<std::string>& skipped)
{
    constexpr std::size_t kShown = 5;
    std::string text;
    for (std::size_t i = 0; i < skipped.size() && i < kShown; ++i)
        text += (i ? "; " : "") + skipped[i];
    // With 7 skipped entries the text lists five and ends in "; and 2 more".
    if (skipped.size() > kShown)
        text += "; and " + std::to_string(skipped.size() - kShown) + " more";
    return text;
}

}  // namespace

FontPackager::FontPackager(Kernova::UnpackLimits limits) : m_limits(limits) {}

QString FontPackager::makeTempPackFolder()
{
    // QTemporaryDir replaces the trailing XXXXXX with random characters, so two calls in the same
    // millisecond of one process still get different folders.
    return QDir::tempPath() + QStringLiteral("/Kernova/Pack_%1_%2_XXXXXX")
                                  .arg(QDateTime::currentMSecsSinceEpoch())
                                  .arg(QCoreApplication::applicationPid());
}

bool FontPackager::unpackPackage(const std::string& packagePath, const std::string& targetFolder,
                                 const std::vector<std::string>& wantedNames, std::vector<std::string>& extractedFiles,
                                 std::string& errorText) const
{
    const QFileInfo package(QString::fromStdString(packagePath));
    if (!package.exists()) {
        errorText = "Package file not found: " + packagePath;
        return false;
    }
    if (!package.isFile()) {
        errorText = "Package is not a regular file: " + packagePath;
        return false;
    }

    // QTemporaryDir creates only the last folder of its path, so the parent has to exist first.
    QDir().mkpath(QDir::tempPath() + QStringLiteral("/Kernova"));
    // Made private (0700) and removed with everything in it when it goes.
    QTemporaryDir staging(makeTempPackFolder());
    if (!staging.isValid()) {
        errorText = "Failed to create a temporary folder: " + staging.errorString().toStdString();
        return false;
    }

    // The unpacker compares against lower-cased bare file names, so "Fonts/Sans.TTF" is stored
    // here as "sans.ttf".
    std::unordered_set<std::string> wanted;
    for (const std::string& name : wantedNames) {
        const std::string file = Kernova::entryFileName(name);
        if (!file.empty())
            wanted.insert(lowerAscii(file));
    }
    const Kernova::UnpackReport report =
        Kernova::unpackFontsFromFile(fs::path(packagePath), fs::path(staging.path().toStdString()), wanted, m_limits);
    // Logged before the result is checked, so the skipped entries are on record even when the
    // whole archive is refused.
    if (!report.skipped.empty())
        logWarn("FontPackager::unpackPackage skipped entries of " + packagePath + ": " + describeSkipped(report.skipped));
    if (!report.ok) {
        errorText = report.error;
        logWarn("FontPackager::unpackPackage refused " + packagePath + ": " + report.error);
        return false;
    }

    // An archive that yields no fonts leaves no new target folder behind.
    if (!report.fonts.empty()) {
        std::error_code ec;
        fs::create_directories(fs::path(targetFolder), ec);
        if (ec || !fs::is_directory(fs::path(targetFolder))) {
            errorText = "Failed to create target folder: " + (ec ? ec.message() : std::string("not a folder"));
            return false;
        }
    }
    const QString target = QString::fromStdString(targetFolder);
    // The caller's list may already hold entries, so success is judged by growth: 3 before and 5
    // after means 2 copied.
    const std::size_t before = extractedFiles.size();
    for (const Kernova::UnpackedFont& font : report.fonts) {
        const QString dest = copyKeepingExisting(QString::fromStdString(font.stagedPath.string()), target,
                                                 QString::fromStdString(font.fileName));
        if (dest.isEmpty())
            logWarn("FontPackager::unpackPackage could not copy " + font.archivePath + " into " + targetFolder);
        else
            extractedFiles.push_back(dest.toStdString());
    }
    const std::size_t copied = extractedFiles.size() - before;
    if (copied == 0) {
        errorText = "No font files could be extracted from package.";
        if (!report.skipped.empty())
            errorText += " Skipped: " + describeSkipped(report.skipped);
        return false;
    }
    logInfo("FontPackager::unpackPackage extracted " + std::to_string(copied) + " fonts to " + targetFolder);
    return true;
}

QString copyKeepingExisting(const QString& source, const QString& targetDir, const QString& fileName)
{
    // The name is appended to targetDir below, so these forms would not name a file directly
    // inside it.
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..") ||
        fileName.contains(QLatin1Char('/')))
        return {};
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    // Splits at the last dot, so "A.Bold.ttf" becomes "A.Bold (2).ttf". A leading dot doesn't
    // count: ".ttf" has no extension and becomes ".ttf (2)".
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    const QString ext = dot > 0 ? fileName.mid(dot) : QString();
    for (int n = 1; n <= 999; ++n) {
        const QString name = n == 1 ? fileName : QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(ext);
        const QString dest = targetDir + QLatin1Char('/') + name;
        QFile out(dest);
        // NewOnly creates the file exclusively: an existing file, or a link
        // placed there, makes it fail instead of being written through.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Only a taken name is worth another number; any other failure, such as a missing
            // folder, would repeat for all of them. The link test is needed because exists()
            // follows links and is false for a dangling one.
            if (QFileInfo::exists(dest) || QFileInfo(dest).isSymLink())
                continue;
            return {};
        }
        char buffer[64 * 1024];
        bool ok = true;
        for (;;) {
            const qint64 n = in.read(buffer, sizeof buffer);
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            if (out.write(buffer, n) != n) {
                ok = false;
                break;
            }
        }
        // Writes are buffered, so a full disk may show up only here.
        if (!out.flush())
            ok = false;
        out.close();
        if (!ok) {
            out.remove();
            return {};
        }
        return dest;
    }
    return {};
}
