// Times the font matcher's engine against bare library loops over the same
// work, and prints both figures and their ratio.
//
//   bench_matcher [--fonts N] [--rounds N] [--json]   (default 10000 fonts, 5 rounds)
//
// Set-up: the outline fonts of Debian's DejaVu (fonts-dejavu-core,
// fonts-dejavu-extra), Liberation (fonts-liberation2), URW base 35
// (fonts-urw-base35), EB Garamond (fonts-ebgaramond) and Noto packages under
// /usr/share/fonts, linked under several names into a private folder until
// there are N paths, so the index holds N fonts.
//
// Cases:
// - indexing: fonts per second of buildFingerprintIndex over every path,
//   against a bare FreeType loop on as many threads that opens each file
//   and renders the 62 index characters at 64 px;
// - the fast stage of a 5-glyph match (index reads and pre-score, up to the
//   refinement's progress report), against SQLite alone reading the same
//   fingerprint rows;
// - the whole match, median over the rounds, against a bare FreeType render
//   of the refinement's (font, glyph) pairs.
#include "db/FontDatabase.h"
#include "matcher/engine/FontMatcherEngine.h"
#include "matcher/engine/GlyphFingerprinter.h"
#include "matcher/engine/GlyphRenderer.h"
#include "platform/ThreadPriority.h"

#include "PrivateHome.h"

#include <stdexcept>
#include <sqlite3.h>
#include <sys/resource.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

bool json = false;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

std::vector<std::string> debianFontFiles()
{
    const std::vector<std::string> folders = {
        "/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation2",
        "/usr/share/fonts/opentype/urw-base35", "/usr/share/fonts/opentype/ebgaramond",
        "/usr/share/fonts/truetype/noto", "/usr/share/fonts/opentype/noto"};
    std::vector<std::string> files;
    for (const auto& folder : folders) {
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
            const auto ext = entry.path().extension().string();
            // Large CJK collections and the colour emoji font would dominate
            // the run without saying anything about Latin matching.
            if ((ext == ".ttf" || ext == ".otf") && entry.file_size() < 4 * 1024 * 1024
                && entry.path().filename().string().find("Emoji") == std::string::npos)
                files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<Kernova::FontInfo> linkLibrary(const fs::path& folder, const std::vector<std::string>& files, int count)
{
    fs::create_directories(folder);
    std::vector<Kernova::FontInfo> fonts;
    for (int i = 0; i < count; ++i) {
        const fs::path file = files[std::size_t(i) % files.size()];
        const fs::path link = folder / (std::to_string(i) + "-" + file.filename().string());
        fs::create_symlink(file, link);
        Kernova::FontInfo font;
        font.filePath = link.string();
        font.familyName = file.stem().string();
        fonts.push_back(std::move(font));
    }
    return fonts;
}

unsigned buildThreads(std::size_t fonts)
{
    unsigned threads = std::thread::hardware_concurrency();
    if (threads == 0)
        threads = 4;
    return unsigned(std::min<std::size_t>(std::clamp(threads, 2u, 8u), fonts));
}

// Opens each file and renders the 62 index characters at 64 px, unhinted,
// on the build's thread count and priority.
double bareIndexLoop(const std::vector<Kernova::FontInfo>& fonts, unsigned threads)
{
    std::atomic<std::size_t> next{0};
    const auto start = Clock::now();
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            // The same priority as the build's threads, so a busy machine
            // slows both alike.
            Kernova::Platform::setCurrentThreadPriority(Kernova::Platform::ThreadPriority::BelowNormal);
            FT_Library library = nullptr;
            FT_Init_FreeType(&library);
            for (std::size_t i; (i = next++) < fonts.size();) {
                FT_Face face = nullptr;
                if (FT_New_Face(library, fonts[i].filePath.c_str(), 0, &face) != 0)
                    continue;
                FT_Set_Pixel_Sizes(face, 0, 64);
                for (const char* c = Kernova::FontMatcherEngine::kIndexCharacters; *c; ++c)
                    if (FT_Get_Char_Index(face, FT_ULong(*c)) != 0)
                        FT_Load_Char(face, FT_ULong(*c), FT_LOAD_RENDER | FT_LOAD_NO_HINTING);
                FT_Done_Face(face);
            }
            FT_Done_FreeType(library);
        });
    for (auto& t : pool)
        t.join();
    return secondsSince(start);
}

// SQLite alone: the rows the fast stage reads, path text and blob copied.
double bareIndexReads(const fs::path& database, const std::vector<int32_t>& codePoints)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT p.file_path, f.bitmask FROM font_fingerprints f INNER JOIN fp_paths p ON p.font_id = "
                       "f.font_id WHERE f.code_point = ?;",
                       -1, &st, nullptr);
    const auto start = Clock::now();
    std::size_t bytes = 0;
    for (const int32_t cp : codePoints) {
        sqlite3_bind_int(st, 1, cp);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string path(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            std::vector<uint8_t> blob(static_cast<const uint8_t*>(sqlite3_column_blob(st, 1)),
                                      static_cast<const uint8_t*>(sqlite3_column_blob(st, 1))
                                          + sqlite3_column_bytes(st, 1));
            bytes += path.size() + blob.size();
        }
        sqlite3_reset(st);
    }
    const double seconds = secondsSince(start);
    sqlite3_finalize(st);
    sqlite3_close(db);
    volatile std::size_t sink = bytes;  // the copies are not optimised away
    (void)sink;
    return seconds;
}

// Opens each result's file and renders the target characters at 64 px.
double bareRefinementRenders(const std::vector<Kernova::MatchCandidateResult>& results, const std::string& text)
{
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    const auto start = Clock::now();
    for (const auto& r : results) {
        FT_Face face = nullptr;
        if (FT_New_Face(library, r.font.filePath.c_str(), 0, &face) != 0)
            continue;
        FT_Set_Pixel_Sizes(face, 0, 64);
        for (const char c : text)
            FT_Load_Char(face, FT_ULong(c), FT_LOAD_RENDER | FT_LOAD_NO_HINTING);
        FT_Done_Face(face);
    }
    const double seconds = secondsSince(start);
    FT_Done_FreeType(library);
    return seconds;
}

void report(const char* name, const char* unit, double value, const char* anchorName, double anchor, double ratio,
            const char* target)
{
    if (json) {
        std::printf("{\"case\":\"%s\",\"%s\":%.4f,\"anchor\":\"%s\",\"anchor_value\":%.4f,\"ratio\":%.3f}\n", name,
                    unit, value, anchorName, anchor, ratio);
        return;
    }
    std::printf("%-28s %12.3f %-10s %-26s %12.3f   ratio %6.3f   (%s)\n", name, value, unit, anchorName, anchor, ratio,
                target);
}

}  // namespace

int main(int argc, char** argv)
{
    int fontCount = 10000;
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--fonts") && i + 1 < argc)
            fontCount = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--json"))
            json = true;
    }
    const std::string home = usePrivateHome();
    if (home.empty()) {
        std::fprintf(stderr, "bench_matcher: no private folder\n");
        return 1;
    }
    const auto files = debianFontFiles();
    if (files.empty()) {
        std::fprintf(stderr, "bench_matcher: no Debian fonts found (scripts/install-deps.sh)\n");
        return 1;
    }
    const auto fonts = linkLibrary(fs::path(home) / "fonts", files, fontCount);
    const fs::path dataDir = fs::path(home) / "data";
    Kernova::FontDatabase database(dataDir);
    database.setFingerprintFunction(Kernova::computeGlyphFingerprint);
    if (!database.initialize()) {
        std::fprintf(stderr, "bench_matcher: the database did not open\n");
        return 1;
    }
    Kernova::FontMatcherEngine engine(database);
    const unsigned threads = buildThreads(fonts.size());
    if (!json)
        std::printf("%zu font files linked as %zu paths; %u threads, %d rounds\n", files.size(), fonts.size(),
                    threads, rounds);

    // Indexing.
    uint64_t indexed = 0;
    auto start = Clock::now();
    engine.buildFingerprintIndex(fonts, {}, {}, [&](uint64_t n, uint64_t) { indexed = n; });
    const double buildSeconds = secondsSince(start);
    const double bareSeconds = bareIndexLoop(fonts, threads);
    const double buildRate = double(fonts.size()) / buildSeconds;
    const double bareRate = double(fonts.size()) / bareSeconds;
    report("index fonts/s", "fonts/s", buildRate, "bare FreeType fonts/s", bareRate, buildRate / bareRate,
           "target ratio >= 0.5; 10,000 fonts < 60 s on 4 cores");
    if (!json)
        std::printf("%-28s %12.3f s      (%llu fonts gave glyphs)\n", "index build time", buildSeconds,
                    static_cast<unsigned long long>(indexed));

    // Matching five glyphs of DejaVu Sans.
    const std::string text = "Ragek";
    const std::string drawing = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    Kernova::GlyphRenderer renderer;
    Kernova::initGlyphRenderer(renderer);
    std::vector<Kernova::TargetGlyphInput> targets;
    std::vector<int32_t> codePoints;
    for (const char c : text) {
        Kernova::TargetGlyphInput t;
        t.character = std::string(1, c);
        t.codePoint = c;
        Kernova::FontInfo font;
        font.filePath = drawing;
        Kernova::renderCandidateGlyph(renderer, font, c, t.bitmap, 400.0f);
        targets.push_back(std::move(t));
        codePoints.push_back(c);
    }
    Kernova::MatchFilterOptions options;
    options.maxResults = -1;
    std::vector<double> fast, whole;
    std::vector<Kernova::MatchCandidateResult> results;
    for (int r = 0; r < rounds; ++r) {
        start = Clock::now();
        std::atomic<double> fastSeconds{0.0};
        results = engine.matchFonts(targets, options, fonts, [&](int percent, const std::string&) {
            if (percent == 65)
                fastSeconds = secondsSince(start);
        });
        whole.push_back(secondsSince(start));
        fast.push_back(fastSeconds);
    }
    std::sort(fast.begin(), fast.end());
    std::sort(whole.begin(), whole.end());
    const double fastMedian = fast[fast.size() / 2];
    const double wholeMedian = whole[whole.size() / 2];
    std::vector<double> reads;
    for (int r = 0; r < rounds; ++r)
        reads.push_back(bareIndexReads(dataDir / "visual_fingerprints.db", codePoints));
    std::sort(reads.begin(), reads.end());
    const double readMedian = reads[reads.size() / 2];
    // The store's own part of the fast stage: the reads it makes (the
    // indexed paths once, then each code point's rows by font id).
    std::vector<double> storeReads;
    for (int r = 0; r < rounds; ++r) {
        start = Clock::now();
        std::size_t rows = 0;
        if (!(database.visitFingerprintPaths([&](int64_t, const std::string&) { ++rows; })))
            throw std::runtime_error("benchmark set-up failed: visitFingerprintPaths");
        for (const int32_t cp : codePoints)
            if (!(database.visitFingerprintsOf(cp, [&](int64_t, const Kernova::GlyphFingerprint&) { ++rows; })))
                throw std::runtime_error("benchmark set-up failed: visitFingerprintsOf");
        storeReads.push_back(secondsSince(start));
        volatile std::size_t sink = rows;
        (void)sink;
    }
    std::sort(storeReads.begin(), storeReads.end());
    const double storeMedian = storeReads[storeReads.size() / 2];
    const double fastRate = double(fonts.size()) / fastMedian;
    report("fast stage fonts/s", "fonts/s", fastRate, "SQLite alone fonts/s", double(fonts.size()) / readMedian,
           fastMedian / readMedian, "target >= 50,000 fonts/s, time ratio <= 2");
    report("  of it the store's reads", "fonts/s", double(fonts.size()) / storeMedian, "SQLite alone fonts/s",
           double(fonts.size()) / readMedian, storeMedian / readMedian, "the font database's share");
    const double bareRefine = bareRefinementRenders(results, text);
    report("matchFonts median", "s", wholeMedian, "bare FreeType refine s", bareRefine, wholeMedian / bareRefine,
           "target < 2 s, ratio <= 2");
    if (!json) {
        std::printf("%-28s %12zu          best %s (%.2f)\n", "refined candidates", results.size(),
                    results.empty() ? "-" : results[0].font.familyName.c_str(), results.empty() ? 0.0 : results[0].score);
        std::printf("%-28s %12ld MiB\n", "peak resident memory", peakResidentMiB());
    } else {
        std::printf("{\"case\":\"peak memory\",\"mib\":%ld}\n", peakResidentMiB());
    }
    database.close();
    std::error_code ec;
    fs::remove_all(home, ec);
    return 0;
}
