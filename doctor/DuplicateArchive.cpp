/*
 * Moves redundant font copies into an archive folder and records where each came from. Every item
 * is checked for protection and file type, unloaded, then moved under a free name; its manifest
 * entry is held in memory until the loop ends. The manifest is then extended in a single read,
 * append and write under a process-wide lock, after which the caller's caches are told to forget
 * the moved paths. Cancelling stops the loop but not that last stage, so files already moved are
 * still recorded.
 */
#include "doctor/DuplicateArchive.h"

#include "activation/FontActivator.h"
#include "doctor/DoctorPaths.h"
#include "doctor/FileMoves.h"
#include "platform/AtomicFile.h"
#include "platform/Logger.h"

#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <thread>

#include <sys/stat.h>

namespace Kernova::FontDoctorEngine {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr auto kPausePoll = std::chrono::milliseconds(80);
constexpr int kUnlinkAttempts = 3;
constexpr int kMaxNameAttempts = 1000;

// Guards the read, append and write of the manifest: without it, two batches in this process could
// read the same old list and the later write would lose the other's entries.
std::mutex& manifestMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Builds the text from fixed English names, so it does not vary with the locale. Unlike ctime, the
// day is padded with a zero (the seventh is "07") and there is no trailing newline.
std::string ctimeStamp()
{
    static constexpr std::array<const char*, 7> days = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d", days[std::size_t(local.tm_wday) % 7],
                  months[std::size_t(local.tm_mon) % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  local.tm_year + 1900);
    return text;
}

// One second is 10,000,000 of these units.
uint64_t hundredNanosecondsSince1970()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count())
           / 100;
}

}  // namespace

uint64_t archiveDuplicates(const std::vector<DuplicateArchiveItem>& items, const std::atomic<bool>* cancel,
                           const std::atomic<bool>* pause, DuplicateProgressCallback progress,
                           std::vector<std::string>& archived, const DuplicateArchiveServices& services)
{
    if (items.empty())
        return 0;
    const fs::path archiveFolder = fs::path(services.duplicatesFolder) / kArchiveFolderName;
    std::error_code ec;
    // The empty folder is tested first so that no relative archive folder is created in the
    // working directory. The comma runs the creation and then tests its error code.
    if (services.duplicatesFolder.empty() || (fs::create_directories(archiveFolder, ec), ec)) {
        logError("FontDoctorEngine: Cannot make the archive folder " + archiveFolder.string());
        return 0;
    }
    const std::string timestamp = ctimeStamp();
    const uint64_t total = items.size();
    uint64_t processed = 0, count = 0;
    json entries = json::array();
    const auto cancelled = [cancel] { return cancel != nullptr && cancel->load(); };

    for (const DuplicateArchiveItem& item : items) {
        if (cancelled())
            break;
        while (pause != nullptr && pause->load() && !cancelled())
            std::this_thread::sleep_for(kPausePoll);
        // A cancel also ends the pause wait, so it has to be asked again before the item is
        // touched.
        if (cancelled())
            break;
        // Refused and skipped items count as well, so the figure can reach `total` even when fewer
        // files were moved.
        ++processed;
        const std::string fileName = fs::path(item.path).filename().string();
        if (isProtectedDoctorPath(item.path)) {
            logWarn("FontDoctorEngine: Refused to archive protected system or AppData font: " + item.path);
            continue;
        }
        struct stat st {};
        // The path itself is examined, not what a link leads to: links, folders and missing files
        // are passed over without a warning, though progress still counts them.
        if (::lstat(item.path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            if (services.activator != nullptr) {
                // The text from unloading is discarded; whatever it says, the move is still tried.
                std::string error;
                services.activator->deactivateFont(item.path, error);
            }
            std::string target, error;
            // A free name can be taken between the lookup and the move. The move then reports
            // TargetExists without overwriting anything, and the loop looks for the next name.
            MoveResult moved = MoveResult::TargetExists;
            for (int attempt = 0; attempt < kMaxNameAttempts && moved == MoveResult::TargetExists; ++attempt) {
                target = freeTargetPath(archiveFolder.string(), fileName, "_dup");
                moved = moveFileNoReplace(item.path, target, error, kUnlinkAttempts);
            }
            if (moved == MoveResult::Moved) {
                archived.push_back(item.path);
                ++count;
                // The running count keeps ids distinct within the batch even when two items fall
                // on the same clock tick.
                entries.push_back({{"id", "dup_" + std::to_string(hundredNanosecondsSince1970()) + "_"
                                              + std::to_string(count)},
                                   {"fileName", fileName},
                                   {"backupPath", target},
                                   {"originalPath", item.path},
                                   {"reason", item.reason.empty() ? "User archived redundant duplicate clone" : item.reason},
                                   {"timestamp", timestamp}});
            } else {
                logWarn("FontDoctorEngine: Could not delete redundant duplicate source file (locked by system or host): "
                        + item.path + " (" + error + ")");
            }
        }
        // With 60 items, none of them refused, this reports at 25, 50 and 60.
        if (progress && (processed % 25 == 0 || processed == total))
            progress({processed, total, fileName});
        if (services.afterItem)
            services.afterItem(processed);
    }

    if (count > 0) {
        // Held to the end of this block, so `forgetArchived` runs under the lock and must not
        // start another archive batch on this thread.
        std::lock_guard lock(manifestMutex());
        const fs::path manifestFile = fs::path(services.duplicatesFolder) / kDuplicatesManifestName;
        json manifest = json::array();
        struct stat st {};
        if (::lstat(manifestFile.c_str(), &st) == 0) {
            const std::optional<std::string> bytes = Platform::readWholeFile(manifestFile);
            // With exceptions turned off, broken JSON comes back as a discarded value and is kept
            // aside below instead of ending the batch.
            json parsed = bytes ? json::parse(*bytes, nullptr, false) : json();
            if (bytes && !parsed.is_discarded() && parsed.is_array())
                manifest = std::move(parsed);
            else if (bytes)
                Platform::keepFileAside(manifestFile, "not a JSON array");
        }
        for (auto& entry : entries)
            manifest.push_back(std::move(entry));
        // File names need not be valid UTF-8, and a strict dump would throw on one; the replace
        // handler substitutes the bad bytes.
        const std::string text = manifest.dump(2, ' ', false, json::error_handler_t::replace);
        // A failed write is only logged: the files have already moved, so they are still forgotten
        // below and counted in the result.
        if (!Platform::writeFileAtomically(manifestFile, text))
            logError("FontDoctorEngine: Could not write the duplicates manifest " + manifestFile.string());
        // `archived` is appended to and not cleared on entry, so paths the caller left in it are
        // passed on too.
        if (services.forgetArchived)
            services.forgetArchived(archived);
    }
    return count;
}

// Forwards with a flag that stays false, so the shared loop does not wait.
uint64_t archiveDuplicates(const std::vector<DuplicateArchiveItem>& items, const std::atomic<bool>* cancel,
                           DuplicateProgressCallback progress, std::vector<std::string>& archived,
                           const DuplicateArchiveServices& services)
{
    static const std::atomic<bool> neverPaused{false};
    return archiveDuplicates(items, cancel, &neverPaused, std::move(progress), archived, services);
}

}  // namespace Kernova::FontDoctorEngine
