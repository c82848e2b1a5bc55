#pragma once

// The audit reports in the reports folder: their listing, the type each
// file's name gives it, and the one test of which files may be opened.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

namespace Kernova {

struct ReportType {
    QString opType;
    QString status;
};

// From the lower-cased file name: "audit"/"health", then "heal"/"repair",
// then "dup"/"duplicate", else an operation audit.
ReportType reportTypeForName(const QString& fileName);

struct ReportFile {
    QString fileName;
    QString baseName;  // up to the first dot
    QString filePath;  // absolute, with "/"
    QDateTime modified;
    uint64_t size = 0;
};

// The "*.txt", "*.log" and "*.md" files of the folder (any letter case),
// newest first; empty when the folder is missing.
std::vector<ReportFile> listReportFiles(const QString& folder);

// True for an existing regular file with a report's extension inside the
// reports folder (links resolved on both sides): the only files the doctor
// hands to the desktop's opener, which would run other kinds of files.
bool isOpenableReport(const QString& filePath, const QString& reportsFolder);

}  // namespace Kernova
