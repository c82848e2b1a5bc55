/*
 * Scores the outcome of a font scan and keeps the doctor's results in a JSON file between runs.
 * Saving turns the state into one object for an atomic write; loading parses it back field by
 * field, with a default for whatever is absent. Restored duplicate clusters go through the
 * protected-path test again, so a path that is protected now does not return from an old file as a
 * duplicate.
 */
#include "doctor/DoctorState.h"

#include "doctor/DoctorPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Logger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QVariantMap>

#include <algorithm>

namespace Kernova {

// For 200 scanned, 3 corrupt and 8 clusters the penalty is (8 + 12) x 200 / 200 = 20, giving a
// score of 80 and 189 healthy fonts. The division drops fractions: one cluster among 300 fonts
// costs 200 / 300 = 0 points.
HealthFigures computeHealthFigures(int scanned, int corrupt, int clusters)
{
    // Keeps the division valid for an empty scan, which scores 100 with 0 healthy when nothing was
    // found.
    const int total = std::max(scanned, 1);
    const long long penalty = (static_cast<long long>(clusters) + 4LL * corrupt) * 200LL / total;
    HealthFigures figures;
    figures.score = int(std::clamp<long long>(100LL - penalty, 0, 100));
    figures.healthy = std::max(scanned - corrupt - clusters, 0);
    return figures;
}

bool writeDoctorState(const std::filesystem::path& file, const DoctorState& state)
{
    if (file.empty())
        return false;
    QJsonObject object;
    object.insert(QStringLiteral("lastCheckedText"), state.lastCheckedText);
    object.insert(QStringLiteral("overallHealthScore"), state.overallHealthScore);
    object.insert(QStringLiteral("totalScannedFonts"), state.totalScannedFonts);
    object.insert(QStringLiteral("healthyCount"), state.healthyCount);
    object.insert(QStringLiteral("corruptCount"), state.corruptCount);
    object.insert(QStringLiteral("duplicateCount"), state.duplicateCount);
    object.insert(QStringLiteral("quarantinedCount"), state.quarantinedCount);
    object.insert(QStringLiteral("corruptions"), QJsonArray::fromVariantList(state.corruptions));
    object.insert(QStringLiteral("duplicates"), QJsonArray::fromVariantList(state.duplicates));
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    std::error_code ec;
    // The error is not examined; the result of the write below decides what the caller gets.
    std::filesystem::create_directories(file.parent_path(), ec);
    return Platform::writeFileAtomically(file, std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

QVariantList filterRestoredClusters(const QVariantList& clusters)
{
    QVariantList accepted;
    for (const QVariant& value : clusters) {
        QVariantMap cluster = value.toMap();
        if (isProtectedDoctorPath(cluster.value(QStringLiteral("preferredPath")).toString()))
            continue;
        // A missing list reads as empty, so such a cluster is dropped like one whose redundant
        // copies are all protected.
        QVariantList kept;
        for (const QVariant& entry : cluster.value(QStringLiteral("redundantList")).toList())
            if (!isProtectedDoctorPath(entry.toMap().value(QStringLiteral("path")).toString()))
                kept.append(entry);
        if (kept.isEmpty())
            continue;
        cluster.insert(QStringLiteral("redundantList"), kept);
        // The preferred copy counts too: three redundant entries with one protected leave two, so
        // the total becomes 3.
        cluster.insert(QStringLiteral("totalCopies"), int(kept.size()) + 1);
        cluster.insert(QStringLiteral("groupIndex"), int(accepted.size()));
        accepted.append(cluster);
    }
    return accepted;
}

std::optional<DoctorState> readDoctorState(const std::filesystem::path& file)
{
    if (file.empty())
        return std::nullopt;
    // Refuses (and moves aside) a FIFO, device or oversized file.
    const std::optional<std::string> bytes = Platform::readWholeFile(file, kMaxDoctorStateBytes);
    if (!bytes)
        return std::nullopt;
    // The bytes are wrapped without being copied, so `bytes` has to stay alive until the parse is
    // done.
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(bytes->data(), qsizetype(bytes->size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        Platform::keepFileAside(file, error.error != QJsonParseError::NoError ? "not valid JSON" : "not a JSON object");
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    DoctorState state;
    const QJsonValue checked = object.value(QStringLiteral("lastCheckedText"));
    state.lastCheckedText = checked.isString() ? checked.toString() : QStringLiteral("Never");
    // A missing key, a value that is not a number and a number with a fraction all read as 0.
    const auto number = [&object](const char* key) { return object.value(QLatin1String(key)).toInt(0); };
    state.overallHealthScore = number("overallHealthScore");
    state.totalScannedFonts = number("totalScannedFonts");
    state.healthyCount = number("healthyCount");
    state.corruptCount = number("corruptCount");
    state.duplicateCount = number("duplicateCount");
    for (const QJsonValue& value : object.value(QStringLiteral("corruptions")).toArray())
        state.corruptions.append(value.toObject().toVariantMap());
    QVariantList clusters;
    // An entry that is not an object becomes an empty map, which the filter then drops for its
    // lack of redundant copies.
    for (const QJsonValue& value : object.value(QStringLiteral("duplicates")).toArray())
        clusters.append(value.toObject().toVariantMap());
    state.duplicates = filterRestoredClusters(clusters);
    return state;
}

}  // namespace Kernova
