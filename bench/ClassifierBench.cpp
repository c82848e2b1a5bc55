// Times the classification pass's two steps per font and prints each beside
// its anchor from the same run:
//   - the sample sheet of every font against a bare FreeType loop that opens
//     the face and renders the same 16 characters at 38 pixels;
//   - one inference of a network of the classifier's structure (random
//     weights) on 1 and 2 threads, against the same network in PyTorch when
//     python3-torch is installed (bench/classifier_torch.py);
//   - sheet plus inference per font on 2 threads (the target is a median
//     under 50 ms).
//
//   bench_classifier [--rounds N] [--json] [folder ...]   (default /usr/share/fonts)
#include "analysis/ClassificationSheet.h"
#include "analysis/FontClassifier.h"
#include "platform/AsciiText.h"
#include "platform/FreedMemory.h"
#include "tests/analysis/NetworkBuilder.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

bool json = false;

struct Stats {
    std::size_t n = 0;
    double median = 0, p95 = 0;
};

Stats statsOf(std::vector<double> ms)
{
    Stats s;
    s.n = ms.size();
    if (ms.empty())
        return s;
    std::sort(ms.begin(), ms.end());
    s.median = ms[ms.size() / 2];
    s.p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    return s;
}

void report(const char* name, const Stats& s, const Stats* anchor, const char* anchorName, double target)
{
    const double ratio = anchor && anchor->median > 0 ? s.median / anchor->median : 0;
    if (json) {
        std::printf("{\"case\":\"%s\",\"n\":%zu,\"median_ms\":%.4f,\"p95_ms\":%.4f", name, s.n, s.median, s.p95);
        if (anchor)
            std::printf(",\"anchor\":\"%s\",\"anchor_median_ms\":%.4f,\"anchor_p95_ms\":%.4f,\"ratio\":%.2f", anchorName,
                        anchor->median, anchor->p95, ratio);
        std::printf(",\"target\":%.2f}\n", target);
        return;
    }
    std::printf("%-30s n=%-5zu median %8.3f ms  p95 %8.3f ms", name, s.n, s.median, s.p95);
    if (anchor)
        std::printf("   %s median %7.3f ms  p95 %7.3f ms  ratio %5.2fx (target %.1fx)", anchorName, anchor->median,
                    anchor->p95, ratio, target);
    else if (anchorName[0] == 0)
        std::printf("   (target median under %.0f ms)", target);
    else
        std::printf("   (no %s anchor)", anchorName);
    std::printf("\n");
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<std::string> fontFiles(const std::vector<std::string>& folders)
{
    std::vector<std::string> files;
    for (const auto& folder : folders) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            std::string ext = it->path().extension().string();
            Kernova::Text::lowerAsciiInPlace(ext);
            if (it->is_regular_file(ec) && (ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".otb"))
                files.push_back(it->path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The anchor: open, 38 pixels, the 16 characters rendered, close.
void bareFreeType(FT_Library library, const std::string& path)
{
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0)
        return;
    FT_Set_Pixel_Sizes(face, 0, 38);
    unsigned long sum = 0;
    for (const char* p = Kernova::kClassificationSampleText; *p; ++p)
        if (FT_Load_Char(face, FT_ULong(static_cast<unsigned char>(*p)), FT_LOAD_RENDER) == 0)
            sum += face->glyph->bitmap.width;
    FT_Done_Face(face);
    volatile unsigned long sink = sum;
    (void)sink;
}

// Medians and 95th percentiles PyTorch reports for threads 1 and 2, if it is installed.
bool torchAnchor(const std::string& script, int rounds, Stats& one, Stats& two)
{
    // Run by its own first line (Debian's python3, where python3-torch installs).
    const std::string command = "'" + script + "' " + std::to_string(rounds) + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return false;
    char line[256];
    int found = 0;
    while (std::fgets(line, sizeof line, pipe)) {
        int threads = 0;
        double median = 0, p95 = 0;
        if (std::sscanf(line, "threads %d median %lf p95 %lf", &threads, &median, &p95) == 3) {
            Stats& s = threads == 1 ? one : two;
            s.n = std::size_t(rounds);
            s.median = median;
            s.p95 = p95;
            ++found;
        }
    }
    ::pclose(pipe);
    return found == 2;
}

}  // namespace

int main(int argc, char** argv)
{
    // The program's allocator setting: large blocks are mapped on their own.
    Kernova::Platform::returnLargeBlocksWhenFreed();
    int rounds = 30;
    std::vector<std::string> folders;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--json"))
            json = true;
        else
            folders.push_back(argv[i]);
    }
    if (folders.empty())
        folders.push_back("/usr/share/fonts");
    const std::vector<std::string> files = fontFiles(folders);

    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    std::vector<double> sheetMs, floorMs;
    std::vector<uint8_t> sheet;
    for (const auto& path : files) {
        bool latin = false, mono = false;
        // Warm the page cache once so both sides read from memory; each side
        // keeps its best of three, taken in turns, against a busy machine's noise.
        bareFreeType(library, path);
        double bestSheet = 1e300, bestFloor = 1e300;
        for (int r = 0; r < 3; ++r) {
            auto start = Clock::now();
            Kernova::renderClassificationSheet(library, path, sheet, latin, mono);
            bestSheet = std::min(bestSheet, msSince(start));
            start = Clock::now();
            bareFreeType(library, path);
            bestFloor = std::min(bestFloor, msSince(start));
        }
        sheetMs.push_back(bestSheet);
        floorMs.push_back(bestFloor);
    }
    if (!json)
        std::printf("%zu font files, %d inference rounds\n", files.size(), rounds);
    const Stats floor = statsOf(floorMs);
    report("sheet per font", statsOf(sheetMs), &floor, "bare FreeType", 1.5);

    const Kernova::Test::GeneratedNetwork net = Kernova::Test::makeClassifierNetwork(1);
    std::vector<uint8_t> pixels(Kernova::FontClassifier::kSheetBytes, 255);
    for (std::size_t i = 0; i < pixels.size(); i += 3)
        pixels[i] = 0;
    Stats inference[2];
    for (int threads = 1; threads <= 2; ++threads) {
        auto classifier = Kernova::FontClassifier::create();
        if (!classifier->loadFromMemory(net.param, net.weights, threads)) {
            std::fprintf(stderr, "the generated network did not load\n");
            return 1;
        }
        classifier->classify(pixels);  // warm-up
        std::vector<double> ms;
        for (int r = 0; r < rounds; ++r)
            ms.push_back(classifier->classify(pixels).inferenceMs);
        inference[threads - 1] = statsOf(ms);
    }
    Stats torch[2];
    const std::string script = (fs::path(__FILE__).parent_path() / "classifier_torch.py").string();
    const bool haveTorch = torchAnchor(script, rounds, torch[0], torch[1]);
    if (!haveTorch && !json)
        std::printf("(python3-torch not installed: inference has no anchor)\n");
    report("inference, 1 thread", inference[0], haveTorch ? &torch[0] : nullptr, "PyTorch", 2.0);
    report("inference, 2 threads", inference[1], haveTorch ? &torch[1] : nullptr, "PyTorch", 2.0);

    auto classifier = Kernova::FontClassifier::create();
    classifier->loadFromMemory(net.param, net.weights, 2);
    std::vector<double> totalMs;
    for (const auto& path : files) {
        bool latin = false, mono = false;
        const auto start = Clock::now();
        if (Kernova::renderClassificationSheet(library, path, sheet, latin, mono))
            classifier->classify(sheet);
        totalMs.push_back(msSince(start));
    }
    report("sheet + inference, 2 threads", statsOf(totalMs), nullptr, "", 50.0);
    FT_Done_FreeType(library);
    return 0;
}
