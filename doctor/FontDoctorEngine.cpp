/*
 * Reads a font file into memory, judges its condition and, on request, writes a repaired image
 * back over it. A diagnosis loads the bytes, scans the header and examines the tables; a failure
 * on the way becomes a fatal result, or a remote one for a web address. A repair diagnoses first,
 * loads the image again, backs it up, heals it in memory, replaces the file and diagnoses once
 * more, so its report holds a score from before and after. Each thread has one spare buffer that
 * passes from read to read, so a buffer must be handed back only when its image is no longer
 * needed.
 */
#include "doctor/FontDoctorEngine.h"

#include "doctor/FontDoctorImage.h"
#include "doctor/RepairFileWriter.h"
#include "platform/Logger.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <exception>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kernova::FontDoctorEngine {

namespace {

constexpr auto kWriteRetryDelay = std::chrono::milliseconds(30);

// Matches the prefix exactly and in lower case.
bool isRemoteAddress(const std::string& path)
{
    return path.rfind("http://", 0) == 0 || path.rfind("https://", 0) == 0;
}

// The image buffer of this thread's last diagnosis, kept for its next one: a
// deep scan reads thousands of files one after the other, and a fresh buffer
// costs a page fault and a zeroed page for every 4 KiB it is filled with.
// Buffers above kKeptImageBytes are let go.
constexpr std::size_t kKeptImageBytes = 8u << 20;
// Being per thread, the spare needs no lock when several scans run side by side.
thread_local FontImageBytes t_spareImage;

// The spare is swapped for an empty buffer, so a second read begun on this thread before the first
// is done gets memory of its own.
FontImageBytes takeSpareImage()
{
    FontImageBytes bytes = std::exchange(t_spareImage, FontImageBytes());
    bytes.clear();
    return bytes;
}

void keepSpareImage(FontImageBytes&& bytes)
{
    // The larger buffer wins: a 3 MiB one replaces a 1 MiB spare, but not the other way round. A
    // 20 MiB one exceeds the limit, stays with the caller and is freed there.
    if (bytes.capacity() <= kKeptImageBytes && bytes.capacity() >= t_spareImage.capacity())
        t_spareImage = std::move(bytes);
}

// The first kMaxFontImageBytes of a regular file, and the file's whole size.
// The file is opened without blocking, so a FIFO or device named like a font
// is refused at once instead of hanging the reader.
bool readFontBytes(const std::string& path, FontImageBytes& bytes, uint64_t& fileSize, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = kOpenFailedText;
        return false;
    }
    // Closes the descriptor on each way out below, the early returns included.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // The open descriptor is checked rather than the path, so the answer concerns the very file
    // that is read even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        error = kOpenFailedText;
        return false;
    }
    fileSize = uint64_t(st.st_size);
    if (fileSize < 12) {
        error = kTooSmallText;
        return false;
    }
    // For a 70 MiB file the buffer stops at 64 MiB while fileSize still tells 70; repairFont
    // compares the two to refuse a partial image.
    bytes.resize(std::size_t(std::min(fileSize, kMaxFontImageBytes)));
    std::size_t done = 0;
    while (done < bytes.size()) {
        // pread may deliver less than asked for, so the loop continues from `done` until the
        // buffer is full. A call interrupted by a signal is simply repeated.
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = kOpenFailedText;
            return false;
        }
        if (n == 0)
            break;  // the file shrank while it was read
        done += std::size_t(n);
    }
    // Cuts off the tail that was not filled, so a file that shrank does not appear to end in bytes
    // it does not have.
    bytes.resize(done);
    return true;
}

// scanSfntHeader, also telling the file's whole size (0 when not read).
bool scanFile(const std::string& givenPath, const std::string& readPath, SfntHeaderScan& scan, std::string& error,
              uint64_t& fileSize)
{
    // On a failed read the buffer goes straight back to being the spare. Otherwise it moves on
    // into the scan, and the caller hands it back after use.
    FontImageBytes bytes = takeSpareImage();
    fileSize = 0;
    if (!readFontBytes(readPath, bytes, fileSize, error)) {
        keepSpareImage(std::move(bytes));
        return false;
    }
    return readSfntImage(std::move(bytes), givenPath, scan, error);
}

std::string localTimestamp()
{
    // localtime_r fills a struct of the caller's, where localtime would share one between threads.
    // The text takes 19 characters for a four-digit year, well within the 32.
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The result starts as healthy and is then refined by examineImage. The remote test comes after a
// failed scan, so a web address for which a readable local file is found is examined like any
// other font.
FontDiagnosis diagnoseOrThrow(const std::string& filePath)
{
    FontDiagnosis d;
    d.filePath = filePath;
    d.status = "HEALTHY";

    SfntHeaderScan scan;
    std::string error;
    if (!scanSfntHeader(filePath, scan, error)) {
        // After a failed read scan.bytes is empty, and its zero capacity does not displace a
        // larger spare.
        keepSpareImage(std::move(scan.bytes));
        logInfo("FontDoctorEngine: cannot read the header of " + filePath + ": " + error);
        if (isRemoteAddress(filePath)) {
            // The name is what follows the last slash; an address that ends in a slash leaves
            // nothing, and the fixed name is used.
            const std::string last = filePath.substr(filePath.rfind('/') + 1);
            d.status = "CLOUD_REMOTE_ASSET";
            d.healthScore = 100;
            d.familyName = last.empty() ? "Google Cloud Font" : last;
            d.recommendations.push_back(
                "This is a cloud font hosted on Google Fonts CDN. Low-level binary diagnostics and table healing "
                "require a local font file on disk. Please download and save this font to your local library to use "
                "Font Doctor.");
            return d;
        }
        // A fatal result makes repairFont stop before it touches the file.
        d.isFatal = true;
        d.status = "UNRECOVERABLE_FATAL";
        d.healthScore = 0;
        d.familyName = pathStem(filePath, "Unknown Font");
        d.issues.push_back({"ERR_FATAL_SFNT_CORRUPTION", "Fatal SFNT Header Damage",
                            error
                                + " The binary signature or directory headers are severely corrupted or severed. "
                                  "Font cannot be mapped into SFNT tables.",
                            "Re-download source font or re-export from original design software."});
        d.recommendations.push_back(
            "Fatal corruption: File lacks recognizable OpenType/TrueType structure. Re-download is required.");
        return d;
    }
    examineImage(scan, d);
    // This must follow examineImage, which still needs the bytes in the scan.
    keepSpareImage(std::move(scan.bytes));
    return d;
}

}  // namespace

bool scanSfntHeader(const std::string& filePath, SfntHeaderScan& scan, std::string& error)
{
    uint64_t fileSize = 0;
    return scanFile(filePath, resolveRemoteFontFile(filePath), scan, error, fileSize);
}

// Callers get a diagnosis even when the scan or the examination throws: it is marked fatal with
// score 0. A standard exception also adds its text as an issue, while an unknown one has no text
// to add.
FontDiagnosis diagnose(const std::string& filePath)
{
    try {
        return diagnoseOrThrow(filePath);
    } catch (const std::exception& e) {
        logError("Exception in diagnose for " + filePath + ": " + e.what());
        FontDiagnosis d;
        d.filePath = filePath;
        d.isFatal = true;
        d.status = "UNRECOVERABLE_FATAL";
        d.healthScore = 0;
        d.issues.push_back({"ERR_FATAL_SFNT_CORRUPTION", "Exception During Diagnosis", e.what(),
                            "Check font file integrity."});
        return d;
    } catch (...) {
        logError("Unknown exception in diagnose for " + filePath);
        FontDiagnosis d;
        d.filePath = filePath;
        d.isFatal = true;
        d.status = "UNRECOVERABLE_FATAL";
        d.healthScore = 0;
        return d;
    }
}

// Repairs a font in place and tells the outcome through report.status. Remote, fatal and healthy
// fonts return early with nothing written. `releaseFaces` may be empty, and it can be called
// twice, once before each write attempt.
RepairReport repairFont(const std::string& path, bool createBackup, const std::function<void()>& releaseFaces)
{
    RepairReport report;
    report.filePath = path;
    report.timestamp = localTimestamp();

    const FontDiagnosis before = diagnose(path);
    report.familyName = before.familyName;
    report.healthScoreBefore = before.healthScore;
    report.issues = before.issues;

    if (before.status == "CLOUD_REMOTE_ASSET") {
        report.status = "NO_REPAIR_NEEDED";
        report.healthScoreAfter = 100;
        report.messages.push_back(
            "Google Fonts CDN remote cloud asset. File is hosted on Google CDN and is structurally sound.");
        return report;
    }
    if (before.isFatal) {
        report.status = "UNRECOVERABLE_ABORTED";
        report.healthScoreAfter = before.healthScore;
        report.messages.push_back("Font Doctor halted healing procedure: Fatal unrecoverable pathology detected.");
        for (const DiagnosticIssue& issue : before.issues)
            report.messages.push_back("🚨 " + issue.title + ": " + issue.description);
        report.messages.push_back("Prescription: "
                                  + (before.recommendations.empty() ? std::string("Re-download source font.")
                                                                    : before.recommendations.front()));
        return report;
    }
    // Issues may still be listed in the report; what decides is whether the diagnosis found
    // something repairable.
    if (!before.isRepairable) {
        report.status = "NO_REPAIR_NEEDED";
        report.healthScoreAfter = before.healthScore;
        report.messages.push_back("Font is structurally healthy. No surgical auto-healing operations required.");
        return report;
    }

    // The image to edit, read from the file a link points to (never from a
    // remote address: those are only examined).
    const std::string target = resolvedFilePath(path);
    SfntHeaderScan scan;
    std::string error;
    uint64_t fileSize = 0;
    // The diagnosis has already given up its bytes, so the file is read again for editing.
    bool loaded = scanFile(path, target, scan, error, fileSize);
    // Writing back an image cut at the limit would lose the rest of the file, so an oversized font
    // is treated as not loaded.
    if (loaded && fileSize > kMaxFontImageBytes) {
        loaded = false;
        error = "The file is over 64 MiB (" + std::to_string(fileSize)
              + " bytes) and is not rewritten from a partial image.";
    }
    if (!loaded) {
        logWarn("FontDoctorEngine: cannot load " + path + " for repair: " + error);
        report.status = "UNRECOVERABLE_ABORTED";
        report.healthScoreAfter = 0;
        report.messages.push_back("Failed to read font file during repair: " + error);
        return report;
    }

    if (createBackup) {
        // The backup is written from the loaded bytes, so it must come before healImage changes
        // them.
        const std::string backup = createBackupCopy(target, scan.bytes, error);
        if (backup.empty()) {
            // No backup, no repair: the font is left exactly as it is.
            logWarn("FontDoctor: Failed to create backup: " + error);
            report.status = "UNRECOVERABLE_ABORTED";
            report.healthScoreAfter = 0;
            report.messages.push_back("Failed to create a safety backup; the font was not modified: " + error);
            return report;
        }
        report.backupCreated = true;
        report.backupPath = backup;
        report.actions.push_back({"backup_created", "Created Safety Backup",
                                  "Created pristine backup at '" + backup + "' prior to applying modifications.",
                                  true});
    }

    // The healing works on the image in memory; the file on disk is still the original until
    // replaceFileContents.
    for (RepairAction& action : healImage(scan))
        report.actions.push_back(std::move(action));

    // Open faces are let go right before the write, and again before the retry in case some were
    // opened in between.
    if (releaseFaces)
        releaseFaces();
    bool written = replaceFileContents(target, scan.bytes, error);
    if (!written) {
        logWarn("FontDoctorEngine: writing the repaired " + target + " failed, retrying: " + error);
        if (releaseFaces)
            releaseFaces();
        // One short wait and one more try, for a failure that passes by itself; a second failure
        // ends the repair.
        std::this_thread::sleep_for(kWriteRetryDelay);
        written = replaceFileContents(target, scan.bytes, error);
    }
    if (!written) {
        logWarn("FontDoctorEngine: cannot write the repaired " + target + ": " + error);
        report.status = "UNRECOVERABLE_ABORTED";
        report.messages.push_back("Failed to write repaired font back to disk. Permission denied or file in use.");
        return report;
    }

    // The file is diagnosed again from disk, so the new score describes what was really written,
    // not the image in memory.
    const FontDiagnosis after = diagnose(path);
    report.healthScoreAfter = after.healthScore;
    // A score of 89 counts as partially healed, 90 as healed.
    report.status = after.healthScore < 90 ? "PARTIALLY_HEALED" : "HEALED_SUCCESSFULLY";
    report.messages.push_back("Font Doctor procedure completed. Health score elevated from "
                              + std::to_string(report.healthScoreBefore) + "% to "
                              + std::to_string(report.healthScoreAfter) + "%.");
    // The actions include the backup entry, if one was made, ahead of the healing steps.
    for (const RepairAction& action : report.actions)
        report.messages.push_back("✔ " + action.title + ": " + action.detail);
    logInfo("FontDoctorEngine: repaired " + path + " (" + report.status + ")");
    return report;
}

}  // namespace Kernova::FontDoctorEngine
