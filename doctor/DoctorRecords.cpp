/*
 * Turns scan results and report files into string-keyed maps of display-ready values. Sizes,
 * versions and dates are formatted here, with the raw version kept beside its label. The keys are
 * the contract with whatever reads the maps, so renaming one means changing its readers as well.
 */
#include "doctor/DoctorRecords.h"

#include "fontfile/FaceKey.h"

#include <QVariantList>

namespace Kernova {

namespace {

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Cuts at the last slash of either direction, so paths in Windows spelling are shortened too.
QString fileNameOf(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return q(slash == std::string::npos ? path : path.substr(slash + 1));
}

}  // namespace

// Score, status and isRepairable all derive from isFatal, so they cannot disagree: a fatal entry
// gives 30 and UNRECOVERABLE_FATAL, another one 65 and REPAIRABLE.
QVariantMap corruptionRecord(const CorruptionEntry& e, int index)
{
    return {
        {QStringLiteral("index"), index},
        {QStringLiteral("family"), q(e.family)},
        {QStringLiteral("style"), q(e.style)},
        {QStringLiteral("filePath"), q(e.filePath)},
        {QStringLiteral("format"), q(e.format)},
        {QStringLiteral("healthScore"), e.healthScore()},
        {QStringLiteral("isRepairable"), !e.isFatal},
        {QStringLiteral("isFatal"), e.isFatal},
        {QStringLiteral("clinicalStatus"), q(e.clinicalStatus())},
        {QStringLiteral("issueCode"), q(e.issueCode)},
        {QStringLiteral("issueTitle"), q(e.issueTitle)},
        {QStringLiteral("fullExplanation"), q(e.fullExplanation)},
        {QStringLiteral("prescription"), q(e.prescription)},
    };
}

QVariantMap duplicateClusterRecord(const DuplicateCluster& cluster, int groupIndex)
{
    // Copy 0 is the one to keep, so the cluster must not be empty.
    const DbFontRecord& preferred = cluster.copies.front();
    QVariantList redundant;
    // Starts at 1 to leave out the preferred copy. A cluster of three thus has totalCopies 3 but
    // two maps in redundantList.
    for (std::size_t i = 1; i < cluster.copies.size(); ++i) {
        const DbFontRecord& copy = cluster.copies[i];
        // "path" keeps the row's own path, which can name a face, while "file" is the path of the
        // file that holds it. A copy without a flag in `movable` counts as movable. A negative
        // size is raised to 0 before the cast, since -1 would otherwise become an enormous
        // unsigned number.
        redundant.append(QVariantMap{
            {QStringLiteral("path"), q(copy.filePath)},
            {QStringLiteral("file"), q(faceKeyPath(copy.filePath))},
            {QStringLiteral("movable"), i < cluster.movable.size() ? bool(cluster.movable[i]) : true},
            {QStringLiteral("fileName"), fileNameOf(copy.filePath)},
            {QStringLiteral("format"), q(copy.format)},
            {QStringLiteral("sizeFormatted"), q(formatFileSize(uint64_t(std::max<int64_t>(copy.fileSize, 0))))},
            {QStringLiteral("version"), q(versionLabel(copy.version))},
            {QStringLiteral("rawVersion"), q(copy.version)},
            {QStringLiteral("reason"), QStringLiteral("Duplicate identical font clone")},
        });
    }
    return {
        {QStringLiteral("groupIndex"), groupIndex},
        {QStringLiteral("family"), q(preferred.familyName)},
        {QStringLiteral("style"), q(preferred.styleName)},
        {QStringLiteral("totalCopies"), int(cluster.copies.size())},
        {QStringLiteral("preferredPath"), q(preferred.filePath)},
        {QStringLiteral("preferredFormat"), q(preferred.format)},
        {QStringLiteral("preferredSize"), q(formatFileSize(uint64_t(std::max<int64_t>(preferred.fileSize, 0))))},
        {QStringLiteral("preferredVersion"), q(versionLabel(preferred.version))},
        {QStringLiteral("preferredRawVersion"), q(preferred.version)},
        {QStringLiteral("redundantList"), redundant},
    };
}

// The operation type and status are derived from the file name alone; the report's content is not
// read. "id" is the name up to its first dot, so "scan.old.txt" and "scan.txt" share the id
// "scan".
QVariantMap reportRecord(const ReportFile& file, int index)
{
    const ReportType type = reportTypeForName(file.fileName);
    return {
        {QStringLiteral("index"), index},
        {QStringLiteral("id"), file.baseName},
        {QStringLiteral("title"), file.fileName},
        {QStringLiteral("filePath"), file.filePath},
        {QStringLiteral("date"), file.modified.toString(QStringLiteral("yyyy-MM-dd hh:mm"))},
        {QStringLiteral("fileSize"), q(formatFileSize(file.size))},
        {QStringLiteral("opType"), type.opType},
        {QStringLiteral("status"), type.status},
    };
}

}  // namespace Kernova
