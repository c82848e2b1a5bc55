#pragma once

// The doctor's saved results, doctor_state.json in the data folder, and the
// health score computed from them.

#include <QString>
#include <QVariantList>

#include <filesystem>
#include <optional>

namespace Kernova {

struct HealthFigures {
    int score = 100;
    int healthy = 0;
};

// A corrupt font weighs four duplicate clusters: the penalty is
// (clusters + 4 x corrupt) x 200 / max(scanned, 1), the score 100 minus it
// clamped to 0..100, and the healthy fonts those neither corrupt nor in a
// cluster.
HealthFigures computeHealthFigures(int scanned, int corrupt, int clusters);

struct DoctorState {
    QString lastCheckedText = QStringLiteral("Never");
    int overallHealthScore = 0;
    int totalScannedFonts = 0;
    int healthyCount = 0;
    int corruptCount = 0;
    int duplicateCount = 0;
    int quarantinedCount = 0;
    QVariantList corruptions;
    QVariantList duplicates;
};

// The largest state file read.
inline constexpr std::uintmax_t kMaxDoctorStateBytes = 64u * 1024u * 1024u;

// Writes the state as one indented JSON object with sorted keys, through a
// temporary file renamed over the old one. False (the old file untouched)
// when it cannot be written.
bool writeDoctorState(const std::filesystem::path& file, const DoctorState& state);

// Reads the state; nothing when the file is missing, not a regular file, too
// large or not a JSON object. A file that exists but cannot be used is kept
// aside first, so the next save cannot overwrite what it held. Clusters whose
// preferred copy or every redundant copy is protected are dropped, protected
// redundant copies removed and the rest renumbered from 0.
std::optional<DoctorState> readDoctorState(const std::filesystem::path& file);

// The cluster filter of the reader, on its own.
QVariantList filterRestoredClusters(const QVariantList& clusters);

}  // namespace Kernova
