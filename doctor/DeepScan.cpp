/*
 * Walks the catalogue rows once, turns damaged files into corruption entries, groups the sound
 * ones by duplicate, and renders the outcome as report text. runDeepScan drops the excluded rows
 * first, examines a file at the first row that names it, and lets later rows of that file reuse
 * the verdict. Sound rows gather in a cluster map that is built after the loop, so a cancelled
 * scan still returns clusters for the part it covered. auditReportText only reads a finished
 * result.
 */
#include "doctor/DeepScan.h"

#include "doctor/FontDoctorEngine.h"
#include "fontfile/FaceKey.h"
#include "platform/Logger.h"

#include <algorithm>
#include <unordered_map>

#include <sys/stat.h>

namespace Kernova {

namespace {

// Fills only the identifying fields. isFatal stays false and the issue texts stay empty, so an
// entry counts as repairable with a score of 65 until the caller says otherwise.
CorruptionEntry entryFor(const DbFontRecord& row)
{
    CorruptionEntry entry;
    entry.family = row.familyName;
    entry.style = row.styleName;
    entry.filePath = row.filePath;
    entry.format = row.format;
    return entry;
}

// Accepts both separators: "/a/b.ttf" and "a\b.ttf" both give "b.ttf". A path without a separator
// comes back whole.
std::string lastComponent(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

// `entry` is overwritten even when the result is false, so callers must go by the return value and
// not by what the entry holds.
bool corruptionFromDiagnosis(const DbFontRecord& row, const FontDiagnosis& d, CorruptionEntry& entry)
{
    entry = entryFor(row);
    if (d.status == "UNRECOVERABLE_FATAL") {
        entry.isFatal = true;
        // Only the first issue speaks for a fatal file. The fixed texts below stand in when the
        // diagnosis names none, so a fatal entry still has a code and a prescription.
        if (!d.issues.empty()) {
            entry.issueCode = d.issues.front().code;
            entry.issueTitle = d.issues.front().title;
            entry.fullExplanation = d.issues.front().description;
            entry.prescription = d.issues.front().fix;
        } else {
            entry.issueCode = "ERR_CORRUPT_FONT_BINARY";
            entry.issueTitle = "Severely Corrupted Font Binary";
            entry.fullExplanation = "Font binary is corrupted and cannot be safely loaded.";
            entry.prescription = "Isolate font to Quarantine Vault to protect system stability.";
        }
        return true;
    }
    // A status other than the fatal and the repairable one makes no entry, and the caller then
    // treats the file as sound.
    if (d.status != "REPAIRABLE")
        return false;
    // The wording of the first finding picks the code, and the match is case-sensitive. The
    // specific codes need exactly one finding: a PostScript name finding together with a second
    // one falls through to ERR_CHECKSUM_MISMATCH, as does an empty list, whose explanation is then
    // empty.
    const std::string first = d.findings.empty() ? std::string() : d.findings.front();
    if (d.findings.size() == 1 && contains(first, "PostScript name")) {
        entry.issueCode = "ERR_POSTSCRIPT_NAME_INVALID";
        entry.issueTitle = "Invalid PostScript Name Syntax";
        entry.prescription = "Execute Auto-Heal to sanitize PostScript name.";
    } else if (d.findings.size() == 1 && contains(first, "after the last table")) {
        entry.issueCode = "ERR_TRAILING_DATA";
        entry.issueTitle = "Junk Data After the Font Tables";
        entry.prescription = "Keep a clean copy of this font; this copy is never the one kept of its duplicates.";
    } else if (d.findings.size() == 1 && (contains(first, "bounding box") || contains(first, "Bounding"))) {
        entry.issueCode = "ERR_INVERTED_BOUNDING_BOX";
        entry.issueTitle = "Inverted Font Bounding Box";
        entry.prescription = "Execute Auto-Heal to recalibrate bounding box coordinates.";
    } else {
        entry.issueCode = "ERR_CHECKSUM_MISMATCH";
        entry.issueTitle = "SFNT Table Directory Checksum Mismatch";
        entry.prescription = "Execute Auto-Heal & Recalibrate to restore standard OpenType compliance.";
    }
    entry.fullExplanation = first;
    return true;
}

DeepScanResult runDeepScan(const std::vector<DbFontRecord>& allRows, const DeepScanHooks& hooks)
{
    logInfo("FontDoctorController: Deep health scan started in background worker.");
    // Holds pointers into `allRows`, which must stay unchanged until the scan returns. Filtering
    // before the loop makes the progress total count only eligible rows.
    std::vector<const DbFontRecord*> rows;
    rows.reserve(allRows.size());
    for (const DbFontRecord& row : allRows)
        if (!(hooks.excluded && hooks.excluded(row)))
            rows.push_back(&row);
    const int total = std::max<int>(int(rows.size()), 1);

    DeepScanResult result;
    DuplicateClusterMap clusterMap;
    clusterMap.reserve(rows.size());
    // A collection's faces are rows of their own but one file: the file is
    // examined once, and every face of a damaged file stays out of the
    // clusters, so a damaged copy is never the one kept.
    std::unordered_map<std::string, bool> damagedFiles;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Tested between fonts, so a diagnosis under way is always finished. Leaving the loop
        // instead of returning lets the rows filed so far still be clustered below.
        if (hooks.cancel != nullptr && hooks.cancel->load()) {
            logInfo("FontDoctorController: Scan cancelled by user request.");
            result.cancelled = true;
            break;
        }
        const DbFontRecord& row = *rows[i];
        // Counts rows, not files: two faces of one collection add two, and a row whose file is
        // missing adds one as well.
        ++result.visited;
        const std::string file = faceKeyPath(row.filePath);
        // Asking for the status never opens the file, so a FIFO or device
        // named like a font cannot block the scan here.
        struct stat st {};
        // A row whose file cannot be found is neither damaged nor a duplicate. It skips this block
        // but is still reported to afterFont.
        if (::stat(file.c_str(), &st) == 0) {
            // try_emplace inserts only for a path not met before, and `first` tells which case it
            // was. For a damaged collection with three faces, the first face runs the diagnosis
            // and adds the one entry; the other two find `true` here and stay out of the clusters.
            const auto [seen, first] = damagedFiles.try_emplace(file, false);
            if (first) {
                CorruptionEntry entry;
                bool damaged = false;
                // The size compared is the one stored in the row, not the one from stat. A row of
                // 127 bytes is recorded here; one of 128 goes on to the diagnosis.
                if (row.fileSize < kTruncatedFontBytes) {
                    entry = entryFor(row);
                    entry.isFatal = true;
                    entry.issueCode = "ERR_TRUNCATED_SFNT_HEADER";
                    entry.issueTitle = "Empty or Severely Truncated Font Binary";
                    entry.fullExplanation =
                        "The binary is less than 128 bytes and lacks required SFNT table offset directories.";
                    entry.prescription = "Isolate to Quarantine Vault to prevent a font rasteriser crash.";
                    damaged = true;
                } else {
                    damaged = corruptionFromDiagnosis(row, FontDoctorEngine::diagnose(file), entry);
                }
                if (damaged) {
                    // The entry started with the row's own path, which can name a face. The damage
                    // belongs to the whole file, so the file's path replaces it.
                    entry.filePath = file;
                    result.corruptions.push_back(std::move(entry));
                }
                // Replaces the provisional `false` from the insertion, and must happen before the
                // test below reads it for this same row.
                seen->second = damaged;
            }
            if (!seen->second)
                clusterMap.file(row);
            // With 250 existing files the hook runs at i = 0, 100, 200 and 249 and reports 1, 101,
            // 201 and 250 done.
            if (hooks.progress && (i % 100 == 0 || i + 1 == rows.size()))
                hooks.progress(int(i) + 1, total, lastComponent(file));
        }
        if (hooks.afterFont)
            hooks.afterFont(result.visited);
    }

    DuplicateClusterServices services;
    services.excluded = hooks.excluded;
    services.readVersion = hooks.readVersion;
    services.writeClassifications = hooks.writeClassifications;
    result.clusters = clusterMap.build(services);
    return result;
}

std::string auditReportText(const DeepScanResult& result, int quarantinedCount, const std::string& timestamp)
{
    // The parentheses matter: with braces, 65 and '=' would be taken as two characters instead of
    // a count and a fill character.
    const std::string equals(65, '='), dashes(65, '-');
    std::string out;
    const auto line = [&out](const std::string& text) {
        out += text;
        out += "\r\n";
    };
    line(equals);
    // The three escaped bytes are an em dash in UTF-8. The space after them also ends the last
    // escape, which would otherwise take in a following hex digit.
    line(std::string(11, ' ') + "Kernova \xE2\x80\x94 Health & Audit Report" + std::string(8, ' '));
    line(equals);
    line("");
    line("Audit Timestamp:     " + timestamp);
    line("Total Scanned Fonts: " + std::to_string(result.visited));
    line("Corrupted / Flawed:  " + std::to_string(result.corruptions.size()));
    line("Duplicate Clusters:  " + std::to_string(result.clusters.size()));
    line("Quarantined Files:   " + std::to_string(quarantinedCount));
    line("");
    line(dashes);
    line("FLAGGED CORRUPTIONS & PATHOLOGY:");
    line(dashes);
    int n = 0;
    for (const CorruptionEntry& c : result.corruptions) {
        line("[" + std::to_string(++n) + "] " + c.family + " " + c.style);
        line("    Path:   " + c.filePath);
        line("    Issue:  " + c.issueCode + " - " + c.issueTitle);
        line("    Status: " + c.clinicalStatus());
        line("    Action: " + c.prescription);
        line("");
    }
    line(dashes);
    line("DUPLICATE CLUSTERS DETECTED:");
    line(dashes);
    // Numbering starts again at [1] for the clusters.
    n = 0;
    for (const DuplicateCluster& cluster : result.clusters) {
        // Needs a cluster with at least one copy. The first copy is the preferred one and the rest
        // are listed as redundant, so three copies give one Preferred and two Redundant lines.
        const DbFontRecord& preferred = cluster.copies.front();
        line("[" + std::to_string(++n) + "] " + preferred.familyName + " " + preferred.styleName + " ("
             + std::to_string(cluster.copies.size()) + " copies)");
        line("    Preferred: " + preferred.filePath + " (" + preferred.format + ")");
        for (std::size_t i = 1; i < cluster.copies.size(); ++i)
            line("    Redundant: " + cluster.copies[i].filePath + " [Duplicate identical font clone]");
        line("");
    }
    line(equals);
    line(std::string("End of Audit Certification. Kernova Engine ") + kAuditEngineTag + ".");
    return out;
}

}  // namespace Kernova
