// Diagnoses every font file below the given folders (default /usr/share/fonts)
// on a pool of threads and prints how long it took, then has FreeType open
// the first face of the same files (FT_New_Face, one library per thread, the
// bare library loop the diagnosis ends with) on the same pool as the anchor,
// and prints the ratio.
//
//   bench_doctor [--threads N] [--json] [folder ...]
//   bench_doctor scan [folder ...]     (the deep scan: DoctorScanBench.cpp)
//
// With --json each diagnosis is written as one JSON line (its fields plus
// "path"); the summary then goes to standard error.
#include "bench/FontFileList.h"
#include "doctor/FontDoctorEngine.h"
#include "platform/AsciiText.h"

#include <nlohmann/json.hpp>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool isFontFile(const fs::path& p)
{
    // Lowercased in a copy, so "A.TTF" matches too; a name without an extension gives an empty
    // string and is left out.
    std::string ext = p.extension().string();
    Kernova::Text::lowerAsciiInPlace(ext);
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".otc" || ext == ".woff" || ext == ".woff2";
}

std::vector<std::string> listFonts(const std::vector<std::string>& folders)
{
    return listFontFiles(folders, isFontFile);
}

// Runs `work(i)` for every file index on `threads` threads; seconds taken.
template <typename Work>
double onPool(unsigned threads, std::size_t count, const Work& work)
{
    // The clock covers starting and joining the threads as well as the work, alike for both
    // passes.
    const auto start = std::chrono::steady_clock::now();
    // Shared by all workers: the atomic increment gives each index to one thread only. With 3
    // files and 4 threads, every thread ends on one fetch past the end, leaving the counter at 7.
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            // A thread takes its next index when it is done with the last, so one slow file does
            // not hold up a fixed share. `work` runs on several threads at once and must not
            // throw, since an exception leaving a std::thread ends the program.
            for (std::size_t i = next++; i < count; i = next++)
                work(i);
        });
    // The workers hold references to `next` and `work`, so all must finish before this returns;
    // the join also makes their results visible to the caller.
    for (auto& t : pool)
        t.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

nlohmann::json toJson(const Kernova::FontDiagnosis& d)
{
    // Starts as an explicit array so that a font without issues gives [] and not null.
    nlohmann::json issues = nlohmann::json::array();
    for (const auto& i : d.issues)
        issues.push_back({{"code", i.code}, {"title", i.title}, {"description", i.description}, {"fix", i.fix}});
    return {{"path", d.filePath},
            {"familyName", d.familyName},
            {"format", d.format},
            {"status", d.status},
            {"isRepairable", d.isRepairable},
            {"isFatal", d.isFatal},
            {"isWebFont", d.isWebFont},
            {"healthScore", d.healthScore},
            {"findings", d.findings},
            {"issues", issues},
            {"repairActions", d.repairActions},
            {"recommendations", d.recommendations}};
}

int usage()
{
    std::cerr << "usage: bench_doctor [--threads N] [--json] [folder ...]\n       bench_doctor scan [folder ...]\n"
                 "       bench_doctor clusters [folder ...]\n";
    return 2;
}

}  // namespace

// Declared outside the unnamed namespace, because the definitions are in another source file and
// need external linkage.
int runScanBench(const std::vector<std::string>& folders);
int runClusterCount(const std::vector<std::string>& folders);

int main(int argc, char** argv)
{
    // Recognised as the first argument only; in any later place the word is taken as a folder.
    if (argc > 1 && std::string(argv[1]) == "scan") {
        std::vector<std::string> folders(argv + 2, argv + argc);
        if (folders.empty())
            folders.push_back("/usr/share/fonts");
        return runScanBench(folders);
    }
    if (argc > 1 && std::string(argv[1]) == "clusters") {
        std::vector<std::string> folders(argv + 2, argv + argc);
        if (folders.empty())
            folders.push_back("/usr/share/fonts");
        return runClusterCount(folders);
    }
    // hardware_concurrency() may return 0, and a pool of no threads would process nothing.
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    bool json = false;
    std::vector<std::string> folders;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A trailing "--threads" without a value fails this test and reaches the usage message
        // through the "--" branch below.
        if (arg == "--threads" && i + 1 < argc) {
            // atoi gives 0 for text that is not a number, so "abc" is refused along with 0 and
            // negative counts.
            const int n = std::atoi(argv[++i]);
            if (n < 1)
                return usage();
            threads = unsigned(n);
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

    // Listed before either clock starts, so the folder walk is not timed, and both passes index
    // the same list.
    const std::vector<std::string> files = listFonts(folders);

    // Each file adds to exactly one of these, so the four add up to the number of files.
    std::atomic<std::size_t> healthy{0}, repairable{0}, fatal{0}, other{0};
    std::mutex outputMutex;
    const double doctor = onPool(threads, files.size(), [&](std::size_t i) {
        const Kernova::FontDiagnosis d = Kernova::FontDoctorEngine::diagnose(files[i]);
        if (d.status == "HEALTHY")
            ++healthy;
        else if (d.status == "REPAIRABLE")
            ++repairable;
        else if (d.status == "UNRECOVERABLE_FATAL")
            ++fatal;
        else
            ++other;
        if (json) {
            // A path may hold bytes that are not UTF-8; by default dump() throws on them, so they
            // are replaced. The text is built before the lock, which then covers only the writing.
            const std::string text = toJson(d).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            // Keeps each line and its newline together; lines come out in the order the files
            // finish, not in list order.
            std::lock_guard lock(outputMutex);
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fputc('\n', stdout);
        }
    });

    std::atomic<std::size_t> opened{0};
    const double anchor = onPool(threads, files.size(), [&](std::size_t i) {
        // Made on a thread's first file and released when that thread ends, which is before the
        // join returns and so within the measured time.
        thread_local struct Library {
            FT_Library library = nullptr;
            Library() { FT_Init_FreeType(&library); }
            ~Library() { FT_Done_FreeType(library); }
        } freeType;
        FT_Face face = nullptr;
        if (FT_New_Face(freeType.library, files[i].c_str(), 0, &face) == 0) {
            ++opened;
            FT_Done_Face(face);
        }
    });

    std::FILE* out = json ? stderr : stdout;
    std::fprintf(out, "threads %u\nfiles %zu\nhealthy %zu\nrepairable %zu\nfatal %zu\nother %zu\n", threads,
                 files.size(), healthy.load(), repairable.load(), fatal.load(), other.load());
    std::fprintf(out, "diagnosis seconds %.3f\nfiles per second %.0f\n", doctor,
                 doctor > 0 ? files.size() / doctor : 0.0);
    // Above 1 the diagnosis is the slower: 3.0 s against 1.5 s prints 2.000.
    std::fprintf(out, "freetype open seconds %.3f (%zu faces)\nratio diagnosis/freetype %.3f\n", anchor,
                 opened.load(), anchor > 0 ? doctor / anchor : 0.0);
    return 0;
}
