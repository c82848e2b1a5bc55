// Times specimen rendering against a bare HarfBuzz + FreeType loop over the
// same fonts and texts, and prints both figures and their ratio.
//
//   bench_render [--rounds N] [--json] [folder ...]   (default /usr/share/fonts)
//
// Cases: a one-line 72-px specimen of every family (one file per family),
// single-threaded with the font repeated (the per-thread face reused) and
// rotating through all families, then on all cores; wrapped 4-line
// paragraphs; an Arabic and a Devanagari line; the colour fonts. The floor
// shapes the same text with HarfBuzz and renders every glyph with FreeType
// into a buffer, with the face kept open (compared with repeated renders of
// one font) or opened for every call (compared with rotating renders).
#include "render/FreeTypeRasterizer.h"
#include "platform/AsciiText.h"
#include "render/LayoutRasterizer.h"
#include "render/SpecimenRenderer.h"
#include "tests/render/TestSpecimenEngines.h"

#include <QGuiApplication>
#include <QImage>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

using Kernova::Test::testSpecimenEngines;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The sample texts of all the cases. Each is built once at start-up and then only read, so the
// threads of the all-cores case can share them.
const QString kPangram = QStringLiteral("Sphinx of black quartz, judge my vow.");
const QString kArabic = QStringLiteral("مرحبا بالعالم، هذا نص عربي");
const QString kDevanagari = QStringLiteral("नमस्ते दुनिया, यह हिन्दी है");
// The heart is followed by U+FE0F, the selector that asks for its emoji form, so shaping has one
// sequence of two code points to resolve as well as single ones.
const QString kEmoji = QString::fromUcs4(U"\U0001F600 \U0001F680 \U0001F355 \u2764\uFE0F \U0001F3A8");

// One font file, standing for its whole family. The script flags come from probing a single letter
// each, so they say that a script is present, not that it is fully covered.
struct Font {
    std::string path;
    std::string family;
    bool colour = false;
    bool latin = false;
    bool arabic = false;
    bool devanagari = false;
};

// Walks the folders recursively and keeps one file per family name. The map gives the result in
// family-name order, so runs over the same fonts time them in the same order.
std::vector<Font> discoverFamilies(const std::vector<std::string>& folders)
{
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    std::map<std::string, Font> byFamily;
    for (const auto& folder : folders) {
        // Each folder has its own error code: one that can't be opened, or whose walk fails part
        // way, ends there and the next folder is still searched.
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            std::string ext = it->path().extension().string();
            Kernova::Text::lowerAsciiInPlace(ext);
            if (!it->is_regular_file(ec) || (ext != ".ttf" && ext != ".otf" && ext != ".ttc"))
                continue;
            FT_Face face = nullptr;
            // Index 0 reads just the first face of a file, so a .ttc collection counts as one
            // family. Files FreeType can't open are passed over.
            if (FT_New_Face(library, it->path().c_str(), 0, &face) != 0)
                continue;
            Font f;
            f.path = it->path().string();
            // A font without a family name goes under its own path, so nameless fonts don't
            // replace one another in the map.
            f.family = face->family_name ? face->family_name : f.path;
            f.colour = FT_HAS_COLOR(face);
            // FT_Get_Char_Index returns 0, the missing glyph, for a character the font doesn't
            // map.
            f.latin = FT_Get_Char_Index(face, 'a') != 0;
            f.arabic = FT_Get_Char_Index(face, 0x0628) != 0;
            f.devanagari = FT_Get_Char_Index(face, 0x0928) != 0;
            FT_Done_Face(face);
            // One file per family: the shortest name is usually the regular style.
            auto found = byFamily.find(f.family);
            // The whole path is compared, not only the file name. On equal lengths the file found
            // first stays.
            if (found == byFamily.end() || f.path.size() < found->second.path.size())
                byFamily[f.family] = f;
        }
    }
    FT_Done_FreeType(library);
    std::vector<Font> fonts;
    for (auto& [_, f] : byFamily)
        fonts.push_back(f);
    return fonts;
}

// Picks a text the font can show, so that glyphs are drawn and not empty boxes. Latin wins where
// present: a font with both Latin and Devanagari gets the pangram, and so does a colour font that
// has Latin letters.
QString sampleFor(const Font& f)
{
    if (f.colour && !f.latin)
        return kEmoji;
    if (!f.latin && f.devanagari)
        return kDevanagari;
    return kPangram;
}

// The floor: the text shaped with HarfBuzz and every glyph rendered with
// FreeType into an 8-bit buffer, the face opened once.
class BareRenderer {
public:
    // If the face can't be opened, the font and buffer stay null too, so callers must check ok()
    // before render().
    explicit BareRenderer(const std::string& path)
    {
        FT_Init_FreeType(&m_library);
        if (FT_New_Face(m_library, path.c_str(), 0, &m_face) != 0) {
            m_face = nullptr;
            return;
        }
        // A width of 0 means the same as the height. Bitmap-only fonts can't be scaled and take
        // their first stored size instead.
        if (FT_IS_SCALABLE(m_face))
            FT_Set_Pixel_Sizes(m_face, 0, 50);
        else if (m_face->num_fixed_sizes > 0)
            FT_Select_Size(m_face, 0);
        // The size must be set before this call, since the HarfBuzz font takes its scale from the
        // face as it is now; otherwise the advances wouldn't match the rendered glyphs. It also
        // takes its own reference to the face, which is why the destructor releases both.
        m_font = hb_ft_font_create_referenced(m_face);
        m_buffer = hb_buffer_create();
    }
    // Releases in reverse order of creation. The library goes last because closing it also
    // destroys the faces it still owns.
    ~BareRenderer()
    {
        if (m_buffer)
            hb_buffer_destroy(m_buffer);
        if (m_font)
            hb_font_destroy(m_font);
        if (m_face)
            FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    bool ok() const { return m_face != nullptr; }

    void render(const QString& text)
    {
        // The buffer is reused between calls; without clearing it, the new text would be added to
        // the shaped glyphs of the last one.
        hb_buffer_clear_contents(m_buffer);
        hb_buffer_add_utf16(m_buffer, reinterpret_cast<const uint16_t*>(text.utf16()), int(text.size()), 0, -1);
        // Shaping needs a direction and script, which are guessed here from the text, so Arabic
        // runs right to left without the caller saying so.
        hb_buffer_guess_segment_properties(m_buffer);
        hb_shape(m_font, m_buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(m_buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(m_buffer, &count);
        // A fresh zeroed canvas of 3200 by 72 bytes for every call, so its allocation counts
        // towards the measured time.
        std::vector<uint8_t> canvas(3200 * 72, 0);
        int pen = 16;
        for (unsigned i = 0; i < count; ++i) {
            // After shaping, codepoint holds a glyph index and no longer a character, so it goes
            // straight to FT_Load_Glyph. A glyph that fails to load draws nothing but still moves
            // the pen.
            if (FT_Load_Glyph(m_face, info[i].codepoint, FT_LOAD_RENDER | FT_LOAD_COLOR) == 0) {
                const FT_Bitmap& b = m_face->glyph->bitmap;
                // The baseline is row 54: a glyph whose bitmap_top is 40 starts at row 14. Parts
                // falling outside the canvas are clipped below.
                const int left = pen + m_face->glyph->bitmap_left, top = 54 - m_face->glyph->bitmap_top;
                // A BGRA pixel takes four bytes, of which only the first is merged into the
                // canvas.
                const int bpp = b.pixel_mode == FT_PIXEL_MODE_BGRA ? 4 : 1;
                for (unsigned r = 0; r < b.rows; ++r) {
                    const int y = top + int(r);
                    if (y < 0 || y >= 72 || b.pitch <= 0)
                        continue;
                    for (unsigned c = 0; c < b.width; ++c) {
                        const int x = left + int(c);
                        if (x >= 0 && x < 3200)
                            canvas[size_t(y) * 3200 + size_t(x)] |= b.buffer[r * unsigned(b.pitch) + c * unsigned(bpp)];
                    }
                }
            }
            // Advances are in 64ths of a pixel: 1234 becomes 19 whole pixels.
            pen += pos[i].x_advance >> 6;
        }
        // Reads one pixel back into a member, so that the drawing has a result that is used.
        m_sink += canvas[size_t(36) * 3200 + 100];
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    hb_font_t* m_font = nullptr;
    hb_buffer_t* m_buffer = nullptr;
    unsigned m_sink = 0;
};

// The floor for cold renders: the face opened from the file for every call.
std::vector<double> timeFloorOpening(const std::vector<Font>& fonts, int rounds,
                                     const std::function<QString(const Font&)>& text)
{
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r)
        for (const Font& f : fonts) {
            const QString t = text(f);
            const auto start = Clock::now();
            // Starting FreeType, opening the file and making the HarfBuzz objects all fall inside
            // the timed span. Closing them doesn't, as the time is taken before bare goes out of
            // scope.
            BareRenderer bare(f.path);
            if (bare.ok())
                bare.render(t);
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    return times;
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Summary of one case, in milliseconds; n is the number of timed calls.
struct Stats {
    double median = 0, p90 = 0, max = 0, mean = 0;
    size_t n = 0;
};

// Works on its own copy, so sorting leaves the caller's times in order. An empty list gives all
// zeros.
Stats statsOf(std::vector<double> v)
{
    Stats s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.n = v.size();
    // With an even count this is the upper of the two middle values: index 2 of 4.
    s.median = v[v.size() / 2];
    // For 20 values this is index 18, the second largest.
    s.p90 = v[std::min(v.size() - 1, v.size() * 9 / 10)];
    s.max = v.back();
    double sum = 0;
    for (double x : v)
        sum += x;
    s.mean = sum / double(v.size());
    return s;
}

// Set by main while reading the arguments, before the first report.
bool json = false;

// Prints one case as a JSON object or a text line. Pass null for floor when a case has nothing to
// be compared with; a floor median of 0 gives a ratio of 0 and not a division by zero. A median of
// 0.6 ms over a floor of 0.2 ms prints 3.00.
void report(const char* name, const Stats& s, const Stats* floor)
{
    const double ratio = floor && floor->median > 0 ? s.median / floor->median : 0;
    if (json) {
        std::printf("{\"case\":\"%s\",\"n\":%zu,\"median_ms\":%.4f,\"p90_ms\":%.4f,\"max_ms\":%.4f", name, s.n, s.median,
                    s.p90, s.max);
        if (floor)
            std::printf(",\"floor_median_ms\":%.4f,\"ratio\":%.2f", floor->median, ratio);
        std::printf("}\n");
        return;
    }
    std::printf("%-34s n=%-5zu median %8.3f ms  p90 %8.3f ms  max %8.3f ms", name, s.n, s.median, s.p90, s.max);
    if (floor)
        std::printf("   floor median %7.3f ms  ratio %5.2fx", floor->median, ratio);
    std::printf("\n");
}

// Times `render` for each font, `rounds` times; returns per-call times.
std::vector<double> timeEach(const std::vector<Font>& fonts, int rounds,
                             const std::function<void(const Font&)>& render, bool rotate,
                             std::vector<std::pair<double, std::string>>* worst = nullptr)
{
    std::vector<double> times;
    // Rounds are the outer loop, so with several fonts each call meets a different one from the
    // call before: A B A B for two fonts and two rounds. Nothing is warmed up, and first calls
    // count.
    if (rotate) {
        for (int r = 0; r < rounds; ++r)
            for (const Font& f : fonts) {
                const auto start = Clock::now();
                render(f);
                const double ms = msSince(start);
                times.push_back(ms);
                // Filled only when rotating, and appended to, so several cases can gather in one
                // list.
                if (worst)
                    worst->push_back({ms, f.path});
            }
    } else {
        // Here each font has all its rounds in a row, after one call that isn't timed: A A, then B
        // B.
        for (const Font& f : fonts) {
            render(f);  // warm the thread's face
            for (int r = 0; r < rounds; ++r) {
                const auto start = Clock::now();
                render(f);
                times.push_back(msSince(start));
            }
        }
    }
    return times;
}

std::vector<double> timeFloor(const std::vector<Font>& fonts, int rounds, const std::function<QString(const Font&)>& text)
{
    // Follows the same pattern as the non-rotating timeEach: one untimed render, then the timed
    // rounds on an open face. Fonts that can't be opened add no times, so n may be smaller than
    // fonts times rounds.
    std::vector<double> times;
    for (const Font& f : fonts) {
        BareRenderer bare(f.path);
        if (!bare.ok())
            continue;
        const QString t = text(f);
        bare.render(t);
        for (int r = 0; r < rounds; ++r) {
            const auto start = Clock::now();
            bare.render(t);
            times.push_back(msSince(start));
        }
    }
    return times;
}

// Fixes size, colours and spacing for all the FreeType cases, so they differ only in font, text
// and wrap width.
QImage freeTypeLine(const Font& f, const QString& text, int wrap = 0)
{
    return Kernova::renderSpecimenFreeType(QString::fromStdString(f.path), text, 72, {}, wrap, 0, QColor(15, 23, 42),
                                           1.35f, 0, false, QColor(), false);
}

}  // namespace

// Finds the fonts, sorts them into groups, measures the floors, then runs each case through
// timeEach and statsOf into report. Floors come first because later cases are divided by them:
// repeated renders by the open-face floor, rotating ones by the opening floor.
int main(int argc, char** argv)
{
    // Must come before QGuiApplication, which reads it on construction. It lets the program run
    // without a display, while a platform already chosen in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    int rounds = 20;
    std::vector<std::string> folders;
    for (int i = 1; i < argc; ++i) {
        // Text that isn't a number reads as 0 and is raised to 1, so every case has at least one
        // round.
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--json"))
            json = true;
        else
            folders.push_back(argv[i]);
    }
    if (folders.empty())
        folders.push_back("/usr/share/fonts");

    const std::vector<Font> all = discoverFamilies(folders);
    std::vector<Font> plain, colour, arabic, devanagari;
    // A font is either colour or plain, but may also be in the Arabic and Devanagari lists,
    // whichever of the two it is.
    for (const Font& f : all) {
        (f.colour ? colour : plain).push_back(f);
        if (f.arabic)
            arabic.push_back(f);
        if (f.devanagari)
            devanagari.push_back(f);
    }
    // Left out with --json, so that the output holds nothing but one object per line.
    if (!json)
        std::printf("%zu families (%zu colour) under the given folders, %d rounds, %u cores\n", all.size(), colour.size(),
                    rounds, std::thread::hardware_concurrency());

    const auto sample = [](const Font& f) { return sampleFor(f); };
    const Stats floorLine = statsOf(timeFloor(plain, rounds, sample));
    const Stats floorCold = statsOf(timeFloorOpening(plain, rounds, sample));
    report("floor: bare loop, face kept open", floorLine, nullptr);
    report("floor: bare loop, face opened", floorCold, nullptr);

    // One line per family through the FreeType rasteriser.
    const Stats ftRepeat = statsOf(timeEach(plain, rounds, [&](const Font& f) { freeTypeLine(f, sampleFor(f)); }, false));
    report("freetype one line (same font)", ftRepeat, &floorLine);
    std::vector<std::pair<double, std::string>> worst;
    const Stats ftRotate =
        statsOf(timeEach(plain, rounds, [&](const Font& f) { freeTypeLine(f, sampleFor(f)); }, true, &worst));
    report("freetype one line (rotating)", ftRotate, &floorCold);

    // The layout rasteriser and the whole entry (as the image provider calls it).
    const Stats layoutRepeat = statsOf(timeEach(plain, rounds, [&](const Font& f) {
        testSpecimenEngines().layout.render(QString::fromStdString(f.path), sampleFor(f), 72, 0, 0, QColor(15, 23, 42), 1.35f,
                                      0, false, QColor(), false);
    }, false));
    report("layout one line (same font)", layoutRepeat, &floorLine);
    // Adds to the same worst list as the rotating FreeType case, so the slowest specimen printed
    // at the end may come from either.
    const Stats entryRotate = statsOf(timeEach(plain, rounds, [&](const Font& f) {
        Kernova::renderSpecimenImage(testSpecimenEngines(), QString::fromStdString(f.path), sampleFor(f), 72, false, {}, 0, 0,
                                     QColor(15, 23, 42), 1.35f, 0, false, QColor(), false);
    }, true, &worst));
    report("entry one line (rotating)", entryRotate, &floorCold);

    // All cores: every thread renders every family `rounds` times.
    {
        // hardware_concurrency may return 0 when the count is unknown; one thread is then used.
        const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
        std::atomic<long> done{0};
        const auto start = Clock::now();
        std::vector<std::thread> pool;
        // The threads only read the font list and the texts; the counter is the one thing they all
        // write, hence atomic.
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                for (int r = 0; r < rounds; ++r)
                    for (const Font& f : plain) {
                        freeTypeLine(f, sampleFor(f));
                        ++done;
                    }
            });
        for (auto& th : pool)
            th.join();
        const double total = msSince(start);
        Stats s;
        s.n = size_t(done.load());
        // Wall time shared out over all specimens, not the length of one call: 16,000 specimens in
        // 8,000 ms give 0.5 ms each. Single calls aren't timed here, so all four figures are the
        // same.
        s.median = s.p90 = s.max = s.mean = done ? total / double(done.load()) : 0;
        // The floor if the bare loop scaled perfectly: 0.8 ms on 8 threads becomes 0.1 ms.
        const double floorThroughput = floorLine.median / double(threads);
        if (json)
            std::printf("{\"case\":\"all cores\",\"threads\":%u,\"n\":%zu,\"ms_per_specimen\":%.4f,"
                        "\"floor_single_median_over_threads_ms\":%.4f}\n",
                        threads, s.n, s.median, floorThroughput);
        else
            std::printf("%-34s %u threads, %zu specimens, %.4f ms each (%.0f/s); floor median / threads %.4f ms\n",
                        "freetype one line (all cores)", threads, s.n, s.median, 1000.0 / s.median, floorThroughput);
    }

    // Wrapped paragraphs of about four lines.
    const QString paragraph = kPangram + QLatin1Char(' ') + kPangram + QLatin1Char(' ') + kPangram;
    // No floor is given, since the bare loop draws a single line and doesn't wrap.
    report("freetype wrapped 4 lines", statsOf(timeEach(plain, rounds, [&](const Font& f) {
               freeTypeLine(f, paragraph, 600);
           }, false)), nullptr);

    // Complex scripts.
    if (!arabic.empty())
        report("freetype Arabic line", statsOf(timeEach(arabic, rounds, [&](const Font& f) { freeTypeLine(f, kArabic); }, false)),
               new Stats(statsOf(timeFloor(arabic, rounds, [](const Font&) { return kArabic; }))));
    if (!devanagari.empty())
        report("freetype Devanagari line",
               statsOf(timeEach(devanagari, rounds, [&](const Font& f) { freeTypeLine(f, kDevanagari); }, false)),
               new Stats(statsOf(timeFloor(devanagari, rounds, [](const Font&) { return kDevanagari; }))));

    // Colour fonts through both rasterisers.
    if (!colour.empty()) {
        // One floor serves both rasterisers, so their two ratios can be compared directly.
        const Stats floorColour = statsOf(timeFloor(colour, rounds, [](const Font&) { return kEmoji; }));
        report("freetype colour line", statsOf(timeEach(colour, rounds, [&](const Font& f) { freeTypeLine(f, kEmoji); }, false)),
               &floorColour);
        report("layout colour line", statsOf(timeEach(colour, rounds, [&](const Font& f) {
                   testSpecimenEngines().layout.render(QString::fromStdString(f.path), kEmoji, 72, 0, 0, QColor(), 1.35f, 0,
                                                 false, QColor(), false);
               }, false)), &floorColour);
    }

    // Pairs sort by time first, so the slowest comes to the front; the path only settles ties.
    std::sort(worst.begin(), worst.end(), std::greater<>());
    if (!json && !worst.empty())
        std::printf("slowest single specimen: %.3f ms (%s)\n", worst.front().first, worst.front().second.c_str());
    return 0;
}
