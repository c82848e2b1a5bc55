// Parses every font file below the given folders (default /usr/share/fonts)
// on all threads and on one thread, and in the same run has fontconfig read
// every face of the same files twice over as the anchors: its per-file query
// (FcFreeTypeQueryAll, the per-file work of fc-cache) on the same pools, and
// the fc-scan program over the same list of files. Each is timed by the wall
// clock and by processor time (user and system, all threads; a child's own
// for fc-scan), over several runs; the minimum and the median are printed,
// with the machine's load average before and after.
//
//   bench_parse [--threads N] [--runs N] [--json] [folder ...]
//
// With --json each file parsed in the first run is written as one JSON line
// (the record plus "path"); the summary then goes to standard error.
#include "bench/FontFileList.h"
#include "fontfile/FontFileParser.h"
#include "fontfile/FontInfoJson.h"
#include "platform/AsciiText.h"

#include <fontconfig/fontconfig.h>
// after fontconfig.h, whose types it uses
#include <fontconfig/fcfreetype.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

bool isFontFile(const fs::path& p)
{
    std::string ext = p.extension().string();
    Kernova::Text::lowerAsciiInPlace(ext);
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".otc";
}

std::vector<std::string> listFonts(const std::vector<std::string>& folders)
{
    return listFontFiles(folders, isFontFile);
}

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

double processorSeconds(const rusage& u) { return seconds(u.ru_utime) + seconds(u.ru_stime); }

// Wall-clock and processor seconds of one timed piece of work.
struct Timing {
    double wall = 0;
    double processor = 0;
};

// Runs `work(i)` for every file index on `threads` threads.
template <typename Work>
Timing onPool(unsigned threads, std::size_t count, const Work& work)
{
    rusage before {};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (std::size_t i = next++; i < count; i = next++)
                work(i);
        });
    for (auto& t : pool)
        t.join();
    Timing timing;
    timing.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage after {};
    ::getrusage(RUSAGE_SELF, &after);
    timing.processor = processorSeconds(after) - processorSeconds(before);
    return timing;
}

// Runs fc-scan over the files (in as few calls as the argument space allows),
// its output discarded; the processor time is the children's own. Nothing
// when fc-scan cannot be started or fails.
bool runFcScan(const std::vector<std::string>& files, Timing& timing)
{
    constexpr std::size_t kArgumentBytes = 512 * 1024;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    timing = {};
    bool ok = true;
    std::size_t first = 0;
    while (ok && first < files.size()) {
        std::vector<char*> argv{const_cast<char*>("fc-scan")};
        std::size_t bytes = 0;
        std::size_t last = first;
        for (; last < files.size() && (last == first || bytes + files[last].size() + 1 < kArgumentBytes); ++last) {
            argv.push_back(const_cast<char*>(files[last].c_str()));
            bytes += files[last].size() + 1;
        }
        argv.push_back(nullptr);
        const auto start = std::chrono::steady_clock::now();
        pid_t child = 0;
        if (::posix_spawnp(&child, "fc-scan", &actions, nullptr, argv.data(), environ) != 0) {
            ok = false;
            break;
        }
        int status = 0;
        rusage usage {};
        ok = ::wait4(child, &status, 0, &usage) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        timing.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        timing.processor += processorSeconds(usage);
        first = last;
    }
    posix_spawn_file_actions_destroy(&actions);
    return ok;
}

// Minimum and median of the runs of one measurement.
struct Series {
    std::vector<Timing> runs;

    double least(double Timing::*field) const
    {
        double m = runs.empty() ? 0 : runs.front().*field;
        for (const auto& r : runs)
            m = std::min(m, r.*field);
        return m;
    }
    double median(double Timing::*field) const
    {
        std::vector<double> v;
        for (const auto& r : runs)
            v.push_back(r.*field);
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
};

void printSeries(std::FILE* out, const char* name, const Series& s)
{
    std::fprintf(out, "  %-36s wall %8.3f s (median %8.3f)   processor %8.3f s (median %8.3f)\n", name,
                 s.least(&Timing::wall), s.median(&Timing::wall), s.least(&Timing::processor),
                 s.median(&Timing::processor));
}

// How many times faster `ours` is than `anchor`, by the medians of `field`.
void printRatio(std::FILE* out, const char* what, const Series& ours, const Series& anchor, double Timing::*field,
                double target)
{
    const double mine = ours.median(field);
    const double theirs = anchor.median(field);
    const double ratio = mine > 0 ? theirs / mine : 0.0;
    std::fprintf(out, "  %-62s %7.2fx faster", what, ratio);
    if (target > 0)
        std::fprintf(out, "  (target %.1fx: %s)", target, ratio >= target ? "met" : "NOT met");
    std::fprintf(out, "\n");
}

std::string loadAverage()
{
    double load[3] = {0, 0, 0};
    if (::getloadavg(load, 3) != 3)
        return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

int usage()
{
    std::cerr << "usage: bench_parse [--threads N] [--runs N] [--json] [folder ...]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    int runs = 3;
    bool json = false;
    std::vector<std::string> folders;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--threads" || arg == "--runs") && i + 1 < argc) {
            const int n = std::atoi(argv[++i]);
            if (n < 1)
                return usage();
            if (arg == "--threads")
                threads = unsigned(n);
            else
                runs = n;
        } else if (arg == "--json") {
            json = true;
        } else if (arg.rfind("--", 0) == 0) {
            return usage();
        } else {
            folders.push_back(arg);
        }
    }
    if (folders.empty())
        folders.push_back("/usr/share/fonts");

    const std::string loadBefore = loadAverage();
    const auto listStart = std::chrono::steady_clock::now();
    const std::vector<std::string> files = listFonts(folders);
    const double listing = std::chrono::duration<double>(std::chrono::steady_clock::now() - listStart).count();

    std::atomic<std::size_t> parsed{0};
    std::atomic<std::size_t> anchorFaces{0};
    std::mutex outputMutex;
    bool writeJson = json;
    const auto parse = [&](std::size_t i) {
        Kernova::FontInfo info;
        if (!Kernova::parseFontFile(files[i], info))
            return;
        ++parsed;
        if (writeJson) {
            nlohmann::json line = info;
            line["path"] = files[i];
            const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            std::lock_guard lock(outputMutex);
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fputc('\n', stdout);
        }
    };
    const auto query = [&](std::size_t i) {
        FcFontSet* set = FcFontSetCreate();
        anchorFaces += FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(files[i].c_str()), -1, nullptr, nullptr, set);
        FcFontSetDestroy(set);
    };

    Series parseAll, parseOne, queryAll, queryOne, scan;
    bool scanned = true;
    std::size_t parsedPerRun = 0;
    std::size_t facesPerRun = 0;
    for (int run = 0; run < runs; ++run) {
        parsed = 0;
        anchorFaces = 0;
        parseAll.runs.push_back(onPool(threads, files.size(), parse));
        parsedPerRun = parsed;
        writeJson = false;
        parseOne.runs.push_back(onPool(1, files.size(), parse));
        queryAll.runs.push_back(onPool(threads, files.size(), query));
        facesPerRun = anchorFaces;
        queryOne.runs.push_back(onPool(1, files.size(), query));
        Timing t;
        if (scanned && runFcScan(files, t))
            scan.runs.push_back(t);
        else
            scanned = false;
    }

    std::FILE* out = json ? stderr : stdout;
    std::fprintf(out, "bench_parse: %zu files (%zu parsed, fontconfig %zu faces), %u threads, %d runs, listing %.3f s\n",
                 files.size(), parsedPerRun, facesPerRun, threads, runs, listing);
    std::fprintf(out, "load average before %s, after %s\n", loadBefore.c_str(), loadAverage().c_str());
    std::fprintf(out, "minimum (median) of the runs:\n");
    printSeries(out, "parse, all threads", parseAll);
    printSeries(out, "parse, one thread", parseOne);
    printSeries(out, "FcFreeTypeQueryAll, all threads", queryAll);
    printSeries(out, "FcFreeTypeQueryAll, one thread", queryOne);
    if (scanned)
        printSeries(out, "fc-scan (one process)", scan);
    else
        std::fprintf(out, "  fc-scan could not be run\n");
    std::fprintf(out, "files per second, all threads: %.0f\n",
                 parseAll.median(&Timing::wall) > 0 ? files.size() / parseAll.median(&Timing::wall) : 0.0);
    std::fprintf(out, "ratios (medians):\n");
    if (scanned) {
        printRatio(out, "parse on all threads than fc-scan, wall", parseAll, scan, &Timing::wall, 10);
        printRatio(out, "parse on one thread than fc-scan, processor", parseOne, scan, &Timing::processor, 1.5);
    }
    printRatio(out, "parse than FcFreeTypeQueryAll, all threads, wall", parseAll, queryAll, &Timing::wall, 0);
    printRatio(out, "parse than FcFreeTypeQueryAll, one thread, processor", parseOne, queryOne, &Timing::processor, 0);
    return 0;
}
