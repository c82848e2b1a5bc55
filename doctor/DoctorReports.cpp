/*
 * Lists the report files of a folder, newest first, classifies a report by words in its name, and
 * decides whether a given path may be opened as a report. Listing and opening share one suffix
 * test, so both accept the same kinds of file.
 */
#include "doctor/DoctorReports.h"

#include "platform/PathKey.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace Kernova {

namespace {

// Compares in lower case, so "SCAN.TXT" counts as a report.
bool hasReportSuffix(const QString& name)
{
    const QString lower = name.toLower();
    return lower.endsWith(QLatin1String(".txt")) || lower.endsWith(QLatin1String(".log"))
           || lower.endsWith(QLatin1String(".md"));
}

}  // namespace

ReportType reportTypeForName(const QString& fileName)
{
    const QString name = fileName.toLower();
    // Must come before the "heal" test: "health" contains "heal", so "health_scan.txt" would
    // otherwise be classed as a healing action.
    if (name.contains(QLatin1String("audit")) || name.contains(QLatin1String("health")))
        return {QStringLiteral("Health Audit"), QStringLiteral("COMPLETED")};
    if (name.contains(QLatin1String("heal")) || name.contains(QLatin1String("repair")))
        return {QStringLiteral("Healing Action"), QStringLiteral("SUCCESS")};
    if (name.contains(QLatin1String("dup")) || name.contains(QLatin1String("duplicate")))
        return {QStringLiteral("Duplicate Deduplication"), QStringLiteral("RESOLVED")};
    return {QStringLiteral("Operation Audit"), QStringLiteral("ARCHIVED")};
}

std::vector<ReportFile> listReportFiles(const QString& folder)
{
    std::vector<ReportFile> files;
    const QDir dir(folder);
    // The empty name needs its own test, because QDir takes an empty path as the current
    // directory, which exists.
    if (folder.isEmpty() || !dir.exists())
        return files;
    const QFileInfoList entries =
        dir.entryInfoList({QStringLiteral("*.txt"), QStringLiteral("*.log"), QStringLiteral("*.md")},
                          QDir::Files, QDir::Time);
    for (const QFileInfo& info : entries) {
        if (!hasReportSuffix(info.fileName()))
            continue;
        ReportFile file;
        file.fileName = info.fileName();
        // Keeps the part before the first dot: "audit.2.txt" gives "audit".
        file.baseName = info.fileName().section(QLatin1Char('.'), 0, 0);
        file.filePath = QDir::fromNativeSeparators(info.absoluteFilePath());
        file.modified = info.lastModified();
        file.size = uint64_t(std::max<qint64>(info.size(), 0));
        files.push_back(std::move(file));
    }
    // Being stable, the sort leaves files with equal times in the order the directory listing gave
    // them.
    std::stable_sort(files.begin(), files.end(),
                     [](const ReportFile& a, const ReportFile& b) { return a.modified > b.modified; });
    return files;
}

bool isOpenableReport(const QString& filePath, const QString& reportsFolder)
{
    if (filePath.isEmpty() || reportsFolder.isEmpty() || !hasReportSuffix(filePath))
        return false;
    const QFileInfo info(filePath);
    if (!info.isAbsolute() || !info.exists() || !info.isFile())
        return false;
    // Links are resolved on both sides before the comparison. A link inside the folder that leads
    // outside it is refused, and so is one named "a.txt" whose target has another suffix, which is
    // why the suffix is tested again. An empty result means the path could not be resolved.
    const QString resolved = info.canonicalFilePath();
    const QString folder = QFileInfo(reportsFolder).canonicalFilePath();
    if (resolved.isEmpty() || folder.isEmpty() || !hasReportSuffix(resolved))
        return false;
    return Platform::isSameOrInside(resolved.toStdString(), folder.toStdString());
}

}  // namespace Kernova
