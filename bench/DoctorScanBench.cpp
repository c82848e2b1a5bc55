// bench_doctor scan: the deep health scan's body over a catalogue of 10,000
// rows, on its one thread, against parseFontFile over the same paths on one
// thread as the anchor.
//
// The catalogue is built in a private folder: every font under the given
// folders (default /usr/share/fonts) under several names (hard links, or
// copies across file systems; at least five names each, more when there are
// too few fonts to make 10,000 rows), plus 200 damaged copies, stored in a
// temporary database. The files are read once before timing (warm cache).
#include "bench/StopSignals.h"
#include "bench/FontFileList.h"
#include "db/FontDatabase.h"
#include "doctor/DeepScan.h"
#include "doctor/DuplicateClusters.h"
#include "doctor/DoctorPaths.h"
#include "fontfile/CollectionFaceParser.h"
#include "fontfile/FontFileParser.h"
#include "fontfile/FontInfo.h"
#include "platform/AsciiText.h"

#include <stdexcept>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kRows = 10000;
constexpr std::size_t kDamaged = 200;

long residentKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::string(field).size());
    return 0;
}

bool isSfntFile(const fs::path& p)
{
    std::string ext = p.extension().string();
    Kernova::Text::lowerAsciiInPlace(ext);
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".otc";
}

bool placeName(const std::string& source, const fs::path& name)
{
    std::error_code ec;
    fs::create_hard_link(source, name, ec);
    if (ec)
        fs::copy_file(source, name, ec);
    return !ec;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int runScanBench(const std::vector<std::string>& folders)
{
    std::string root = (fs::temp_directory_path() / "kernova-bench-scan-XXXXXX").string();
    if (::mkdtemp(root.data()) == nullptr) {
        std::fprintf(stderr, "cannot make a private folder\n");
        return 1;
    }
    const StopSignals::RemoveOnStop removeOnStop(root);
    std::vector<std::string> fonts = listFontFiles(folders, isSfntFile);
    std::erase_if(fonts, [](const std::string& f) {
        Kernova::FontInfo info;
        return !parseFontFile(f, info);
    });
    if (fonts.empty()) {
        std::fprintf(stderr, "no fonts under the folders\n");
        return 1;
    }
    const std::size_t names = std::max<std::size_t>(5, (kRows - kDamaged + fonts.size() - 1) / fonts.size());

    // The library: names, then the damaged copies (a flipped byte in the
    // middle of the file, which breaks a table checksum).
    std::vector<std::string> paths;
    for (std::size_t n = 0; n < names && paths.size() < kRows - kDamaged; ++n) {
        const fs::path folder = fs::path(root) / ("copy" + std::to_string(n));
        fs::create_directories(folder);
        for (std::size_t i = 0; i < fonts.size() && paths.size() < kRows - kDamaged; ++i) {
            const fs::path name = folder / (std::to_string(i) + "_" + fs::path(fonts[i]).filename().string());
            if (placeName(fonts[i], name))
                paths.push_back(name.string());
        }
    }
    const fs::path damagedFolder = fs::path(root) / "damaged";
    fs::create_directories(damagedFolder);
    for (std::size_t i = 0; i < kDamaged; ++i) {
        const std::string& source = fonts[i % fonts.size()];
        const fs::path name = damagedFolder / (std::to_string(i) + "_" + fs::path(source).filename().string());
        std::error_code ec;
        fs::copy_file(source, name, ec);
        std::fstream f(name, std::ios::in | std::ios::out | std::ios::binary);
        const auto size = fs::file_size(name, ec);
        f.seekg(std::streamoff(size / 2));
        char c = 0;
        f.read(&c, 1);
        f.seekp(std::streamoff(size / 2));
        c = char(c ^ 0x5A);
        f.write(&c, 1);
        if (!ec && f)
            paths.push_back(name.string());
    }

    Kernova::FontDatabase db(fs::path(root) / "db");
    if (!db.initialize()) {
        std::fprintf(stderr, "cannot open the temporary database\n");
        return 1;
    }
    std::vector<Kernova::CachedFontEntry> entries;
    for (const std::string& path : paths) {
        Kernova::CachedFontEntry entry;
        if (!parseFontFile(path, entry.info))
            continue;  // a damaged copy that no longer parses is not catalogued
        entry.info.filePath = path;
        std::error_code ec;
        entry.fileSize = int64_t(fs::file_size(path, ec));
        entry.lastWriteTime = 1;
        entries.push_back(std::move(entry));
    }
    if (!(db.putBatch(entries)))
        throw std::runtime_error("benchmark set-up failed: putBatch");
    std::vector<Kernova::DbFontRecord> rows;
    if (!(db.getFastCatalogSummary(-1, 0, rows)))
        throw std::runtime_error("benchmark set-up failed: getFastCatalogSummary");

    // Warm cache: every file read once.
    std::vector<char> buffer(1 << 20);
    for (const auto& row : rows) {
        std::ifstream in(row.filePath, std::ios::binary);
        while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0) {
        }
    }

    // Several rounds, each the scan, the parser and the plain read in turn, so
    // that a load change on the machine touches all three; the figures are
    // the minimum and the median of the rounds.
    constexpr int kRounds = 5;
    std::vector<double> scanTimes, parseTimes, readTimes;
    Kernova::DeepScanResult result;
    std::string report;
    long rssGrowth = 0;
    std::size_t parsed = 0;
    for (int round = 0; round < kRounds; ++round) {
        const long rssBefore = residentKiB("VmRSS:");
        auto start = std::chrono::steady_clock::now();
        Kernova::DeepScanHooks hooks;
        const Kernova::ProtectedDoctorPaths protectedPaths;  // made once per scan, as the controller does
        hooks.excluded = [&protectedPaths](const Kernova::DbFontRecord& row) {
            return row.isSystem || row.isProtected || protectedPaths.contains(row.filePath);
        };
        hooks.readVersion = [](const std::string& path) {
            Kernova::FontInfo info;
            return parseFontFile(path, info) ? info.version : std::string();
        };
        result = Kernova::runDeepScan(rows, hooks);
        report = Kernova::auditReportText(result, 0, "2026-01-01T00:00:00");
        scanTimes.push_back(secondsSince(start));
        if (round == 0)
            rssGrowth = residentKiB("VmRSS:") - rssBefore;

        start = std::chrono::steady_clock::now();
        parsed = 0;
        for (const auto& row : rows) {
            Kernova::FontInfo info;
            parsed += parseFontFile(row.filePath, info) ? 1 : 0;
        }
        parseTimes.push_back(secondsSince(start));

        // What any check that sums every byte pays at least: each file read
        // whole into one reused buffer.
        start = std::chrono::steady_clock::now();
        for (const auto& row : rows) {
            const int fd = ::open(row.filePath.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat st {};
            if (::fstat(fd, &st) == 0 && st.st_size > 0) {
                if (buffer.size() < std::size_t(st.st_size))
                    buffer.resize(std::size_t(st.st_size));
                std::size_t done = 0;
                while (done < std::size_t(st.st_size)) {
                    const ssize_t n = ::pread(fd, buffer.data() + done, std::size_t(st.st_size) - done, off_t(done));
                    if (n <= 0)
                        break;
                    done += std::size_t(n);
                }
            }
            ::close(fd);
        }
        readTimes.push_back(secondsSince(start));
    }
    const long peak = residentKiB("VmHWM:");
    const auto minOf = [](std::vector<double> v) { return *std::min_element(v.begin(), v.end()); };
    const auto medianOf = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };

    std::printf("fonts %zu, names each %zu, catalogue rows %zu, rounds %d\n", fonts.size(), names, rows.size(),
                kRounds);
    std::printf("scan: %d visited, %zu records, %zu clusters, report %zu bytes\n", result.visited,
                result.corruptions.size(), result.clusters.size(), report.size());
    std::printf("scan seconds min %.3f median %.3f (target < 10)\n", minOf(scanTimes), medianOf(scanTimes));
    std::printf("anchor parseFontFile seconds min %.3f median %.3f (%zu parsed)\n", minOf(parseTimes),
                medianOf(parseTimes), parsed);
    std::printf("whole-file read of the same paths seconds min %.3f median %.3f\n", minOf(readTimes),
                medianOf(readTimes));
    std::printf("ratio scan/parse min %.2f median %.2f (target <= 3); whole read/parse min %.2f\n",
                minOf(scanTimes) / minOf(parseTimes), medianOf(scanTimes) / medianOf(parseTimes),
                minOf(readTimes) / minOf(parseTimes));
    std::printf("resident growth %.1f MiB (target < 150), peak %.1f MiB\n", rssGrowth / 1024.0, peak / 1024.0);
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}

// bench_doctor clusters: five copies (not links) of every font under the
// folders, every face of a collection catalogued, one deep scan; prints the
// clusters the scan made beside the groups of two or more catalogue rows
// under the cluster key (copies with a corruption record in this scan left
// out of both), and ends with status 1 when they differ.
int runClusterCount(const std::vector<std::string>& folders)
{
    std::string root = (fs::temp_directory_path() / "kernova-bench-clusters-XXXXXX").string();
    if (::mkdtemp(root.data()) == nullptr) {
        std::fprintf(stderr, "cannot make a private folder\n");
        return 1;
    }
    const StopSignals::RemoveOnStop removeOnStop(root);
    const std::vector<std::string> fonts = listFontFiles(folders, isSfntFile);
    constexpr int kCopies = 5;
    std::vector<Kernova::CachedFontEntry> entries;
    for (int n = 0; n < kCopies; ++n) {
        const fs::path folder = fs::path(root) / ("copy" + std::to_string(n));
        fs::create_directories(folder);
        for (std::size_t i = 0; i < fonts.size(); ++i) {
            const fs::path name = folder / (std::to_string(i) + "_" + fs::path(fonts[i]).filename().string());
            std::error_code ec;
            fs::copy_file(fonts[i], name, ec);
            if (ec)
                continue;
            std::vector<Kernova::FontInfo> faces;
            Kernova::parseFontFaces(name.string(), Kernova::FontInfo{}, faces);
            for (Kernova::FontInfo& face : faces) {
                Kernova::CachedFontEntry entry;
                entry.info = std::move(face);
                entry.fileSize = int64_t(fs::file_size(name, ec));
                entry.lastWriteTime = 1;
                entries.push_back(std::move(entry));
            }
        }
    }
    Kernova::FontDatabase db(fs::path(root) / "db");
    if (!db.initialize() || !db.putBatch(entries)) {
        std::fprintf(stderr, "cannot store the catalogue\n");
        return 1;
    }
    std::vector<Kernova::DbFontRecord> rows;
    if (!db.getFastCatalogSummary(-1, 0, rows)) {
        std::fprintf(stderr, "cannot read the catalogue\n");
        return 1;
    }
    Kernova::DeepScanHooks hooks;
    const Kernova::ProtectedDoctorPaths protectedPaths;
    hooks.excluded = [&protectedPaths](const Kernova::DbFontRecord& row) {
        return row.isSystem || row.isProtected || protectedPaths.contains(row.filePath);
    };
    hooks.readVersion = [](const std::string& path) {
        Kernova::FontInfo info;
        return parseFontFile(path, info) ? info.version : std::string();
    };
    const auto start = std::chrono::steady_clock::now();
    const Kernova::DeepScanResult result = Kernova::runDeepScan(rows, hooks);
    const double seconds = secondsSince(start);

    // The file part of a face key ("<file>#N").
    auto fileOf = [](const std::string& key) {
        const auto hash = key.rfind('#');
        return hash != std::string::npos && key.find_first_not_of("0123456789", hash + 1) == std::string::npos
                   ? key.substr(0, hash)
                   : key;
    };
    std::unordered_set<std::string> damaged;
    for (const Kernova::CorruptionEntry& c : result.corruptions)
        damaged.insert(fileOf(c.filePath));
    std::unordered_map<std::string, int> groups;
    for (const Kernova::DbFontRecord& row : rows)
        if (!hooks.excluded(row) && !damaged.count(fileOf(row.filePath)))
            ++groups[Kernova::duplicateClusterKey(row)];
    const auto byKey = std::count_if(groups.begin(), groups.end(), [](const auto& g) { return g.second >= 2; });
    std::printf("files %zu x %d copies, catalogue rows %zu, records %zu, scan %.1f s\n", fonts.size(), kCopies,
                rows.size(), result.corruptions.size(), seconds);
    std::printf("clusters from the scan %zu, rows grouped by the cluster key %ld: %s\n", result.clusters.size(),
                long(byKey), std::size_t(byKey) == result.clusters.size() ? "equal" : "DIFFERENT");
    std::error_code ec;
    fs::remove_all(root, ec);
    return std::size_t(byKey) == result.clusters.size() ? 0 : 1;
}
