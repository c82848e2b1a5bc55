// Parses every font file below the given folders (default /usr/share/fonts)
// on a pool of threads and prints how long it took, then has fontconfig read
// every face of the same files (FcFreeTypeQueryAll, the per-file work of
// fc-cache) on the same pool as the anchor, and prints the ratio.
//
//   bench_parse [--threads N] [--json] [folder ...]
//
// With --json each parsed file is written as one JSON line (the record plus
// "path"); the summary then goes to standard error.
#include "fontfile/FontFileParser.h"
#include "fontfile/FontInfoJson.h"

#include <fontconfig/fontconfig.h>
// after fontconfig.h, whose types it uses
#include <fontconfig/fcfreetype.h>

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
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".otc";
}

std::vector<std::string> listFonts(const std::vector<std::string>& folders)
{
    std::vector<std::string> files;
    for (const auto& folder : folders) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file(ec) && isFontFile(it->path()))
                files.push_back(it->path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Runs `work(i)` for every file index on `threads` threads; seconds taken.
template <typename Work>
double onPool(unsigned threads, std::size_t count, const Work& work)
{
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
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int usage()
{
    std::cerr << "usage: bench_parse [--threads N] [--json] [folder ...]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    bool json = false;
    std::vector<std::string> folders;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--threads" && i + 1 < argc) {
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

    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::string> files = listFonts(folders);
    const auto listed = std::chrono::steady_clock::now();

    std::atomic<std::size_t> parsed{0};
    std::mutex outputMutex;
    const double parseOnly = onPool(threads, files.size(), [&](std::size_t i) {
        Kernova::FontInfo info;
        if (!Kernova::parseFontFile(files[i], info))
            return;
        ++parsed;
        if (json) {
            nlohmann::json line = info;
            line["path"] = files[i];
            const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            std::lock_guard lock(outputMutex);
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fputc('\n', stdout);
        }
    });
    const double total = std::chrono::duration<double>(listed - start).count() + parseOnly;

    std::atomic<std::size_t> anchorFaces{0};
    const double anchor = onPool(threads, files.size(), [&](std::size_t i) {
        FcFontSet* set = FcFontSetCreate();
        anchorFaces += FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(files[i].c_str()), -1, nullptr, nullptr, set);
        FcFontSetDestroy(set);
    });

    std::FILE* out = json ? stderr : stdout;
    std::fprintf(out, "threads %u\nfiles %zu\nfaces %zu\nseconds %.3f (parsing %.3f)\nfiles per second %.0f\n",
                 threads, files.size(), parsed.load(), total, parseOnly, total > 0 ? files.size() / total : 0.0);
    std::fprintf(out, "fontconfig query seconds %.3f (%zu faces)\nratio parse/fontconfig %.3f\n", anchor,
                 anchorFaces.load(), anchor > 0 ? parseOnly / anchor : 0.0);
    return 0;
}
