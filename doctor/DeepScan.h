#pragma once

// The body of the deep health scan: every eligible catalogue row is
// diagnosed, each faulty one becomes a corruption entry and every existing
// file is filed under its duplicate cluster; then the clusters are built and
// the audit report text is made. Plain C++; runs on the scan thread and
// reaches its caller only through the hooks.

#include "db/DbFontRecord.h"
#include "doctor/DuplicateClusters.h"
#include "doctor/FontDoctorEngine.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace Kernova {

struct CorruptionEntry {
    std::string family;
    std::string style;
    std::string filePath;
    std::string format;
    bool isFatal = false;
    std::string issueCode;
    std::string issueTitle;
    std::string fullExplanation;
    std::string prescription;

    int healthScore() const { return isFatal ? 30 : 65; }
    std::string clinicalStatus() const { return isFatal ? "UNRECOVERABLE_FATAL" : "REPAIRABLE"; }
};

struct DeepScanHooks {
    // Rows that are never visited (system, protected).
    std::function<bool(const DbFontRecord&)> excluded;
    // Set by the caller to stop before the next font.
    const std::atomic<bool>* cancel = nullptr;
    // (fonts done, total, file name) at the first font, every 100th and the last.
    std::function<void(int done, int total, const std::string& fileName)> progress;
    // After each visited font, with the number visited so far (tests).
    std::function<void(int visited)> afterFont;
    // Version strings and classification hand-overs of the clusters.
    std::function<std::string(const std::string& path)> readVersion;
    std::function<void(const std::vector<ClassificationUpdate>&)> writeClassifications;
};

struct DeepScanResult {
    std::vector<CorruptionEntry> corruptions;
    std::vector<DuplicateCluster> clusters;
    int visited = 0;
    bool cancelled = false;
};

// Rows below this catalogue size are recorded as truncated without being read.
inline constexpr int64_t kTruncatedFontBytes = 128;

DeepScanResult runDeepScan(const std::vector<DbFontRecord>& rows, const DeepScanHooks& hooks);

// The entry a diagnosis makes for a row, or none (`false`) for a sound font.
bool corruptionFromDiagnosis(const DbFontRecord& row, const FontDiagnosis& diagnosis, CorruptionEntry& entry);

// The audit report: UTF-8 lines ending in CR LF. `timestamp` is the local
// time in ISO 8601 ("2024-01-05T10:00:00").
std::string auditReportText(const DeepScanResult& result, int quarantinedCount, const std::string& timestamp);

// The engine tag that ends the report's last line.
inline constexpr const char* kAuditEngineTag = "Doctor 1.0";

}  // namespace Kernova
