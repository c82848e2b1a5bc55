// The first start of the real program on an empty profile, on a display.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench_first_start [--runs N] [--program PATH] [--keep] [--opengl]
//                                                             [--user-fonts N] [--program-only]
//
// Each run starts the program in a private home (every XDG folder its own,
// no catalogue) and reads the times of its log lines, from the launch:
//   - the splash shown and the main window's first frame;
//   - the first frame that shows a card's specimen picture, and the frame
//     that shows the most of them (none more for a quiet second): the
//     program notes both from its scene, as drawn;
//   - the catalogue written (the discovery's last write) and shown.
// The program draws with the renderer it chooses (Qt Quick's software
// renderer when no graphics processor can be opened); --opengl makes it draw
// through OpenGL whatever the machine has. --user-fonts N puts N links to
// the installed font files in each profile's own font folder (with names
// that sort apart from theirs): a large library's first start. Fontconfig's
// cache of that folder is made before the launch, as the desktop has it
// after its own first look; the same folder goes to every contender.
// In the same run, beside it: `fc-cache -f` with a private cache over the
// same folders, and GNOME Font Manager's first start in a private home of
// its own when it is installed (the time of its last write to that home
// once it has gone quiet). Each figure is printed with the minimum and
// median over the runs, and the ratios against the anchors. --program-only
// leaves the anchors out: only the program's own starts.
#include "ProgramRun.h"
#include "platform/AsciiText.h"
#include "platform/SystemFontDirectories.h"

#include <algorithm>
#include <iostream>
#include <memory>

#include <xcb/xcb.h>

using namespace KernovaBench;

namespace {

constexpr double kQuietMs = 1000.0;
constexpr double kLimitMs = 90000.0;

struct FirstStart {
    double splash = -1, window = -1, firstSpecimen = -1, visibleSpecimens = -1, catalogueWritten = -1,
           catalogueShown = -1;
    int specimensAtVisible = 0;
    int drops = 0;  // frames that showed fewer specimens than the frame before
    bool softwareRenderer = false;
    long long fonts = 0;
    long long residentBytes = 0;
    std::string missing;  // why the start gave no figures; empty when it did
    bool neverShown = false;  // the program ended before it showed anything
};

double since(const std::optional<LogLine>& line, double launch)
{
    return line ? line->atMs - launch : -1;
}

long long numberAfter(const std::string& text, const std::string& marker)
{
    const auto at = text.find(marker);
    return at == std::string::npos ? 0 : std::atoll(text.c_str() + at + marker.size());
}

// The last `count` lines of a text file, each indented.
std::string lastLines(const fs::path& file, std::size_t count)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(std::move(line));
    std::string text;
    for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
        text += "    " + lines[i] + "\n";
    return text.empty() ? "    (nothing)\n" : text;
}

// What a start that gave no figures was still waiting for when it ended or
// ran out of time, and the log's last line.
std::string whyNoFigures(const std::vector<LogLine>& lines, bool ended, double waitedMs)
{
    std::string why = ended ? "the program ended after " : "no figures within ";
    why += std::to_string(long(waitedMs)) + " ms; missing:";
    for (const char* wanted : {"System fonts scan completed.", "System fonts scanned:", " card specimens on screen."})
        if (!firstLine(lines, wanted))
            why += std::string(" \"") + wanted + "\"";
    if (firstLine(lines, "System fonts scan completed.") && firstLine(lines, "System fonts scanned:")
        && firstLine(lines, " card specimens on screen."))
        why += " a quiet second after the most pictures";
    why += "\n  last log line: " + (lines.empty() ? std::string("(none)") : lines.back().text);
    return why;
}

// `count` hard links of the installed font files in the profile's
// ~/.local/share/fonts, named "u<number>-<file name>"; then, when asked,
// fontconfig's cache of that folder, made for the profile and not timed.
// The folder made; empty when none.
std::string addUserFonts(const PrivateProfile& profile, const std::vector<std::string>& folders, int count,
                         bool fontconfigCache)
{
    if (count <= 0)
        return {};
    std::vector<fs::path> sources;
    for (const auto& folder : folders)
        for (const auto& entry : fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied))
            if (entry.is_regular_file()) {
                const std::string ext = Kernova::Text::lowerAscii(entry.path().extension().string());
                if (ext == ".ttf" || ext == ".otf" || ext == ".ttc")
                    sources.push_back(entry.path());
            }
    if (sources.empty())
        return {};
    const fs::path target = profile.data() / "fonts";
    fs::create_directories(target);
    for (int i = 0; i < count; ++i) {
        const fs::path& from = sources[size_t(i) % sources.size()];
        char name[32];
        std::snprintf(name, sizeof name, "u%06d-", i);
        std::error_code ec;
        fs::create_hard_link(from, target / (name + from.filename().string()), ec);
        if (ec)
            fs::copy_file(from, target / (name + from.filename().string()), ec);
    }
    if (fontconfigCache) {
        std::string command = "env";
        for (const auto& e : profile.environment())
            if (e.rfind("HOME=", 0) == 0 || e.rfind("XDG_", 0) == 0)
                command += " " + shellQuote(e);
        (void)std::system((command + " fc-cache >/dev/null 2>&1").c_str());
    }
    return target.string();
}

FirstStart runProgram(const std::string& program, bool keep, bool opengl, int run,
                       const std::vector<std::string>& folders, int userFonts)
{
    PrivateProfile profile("first-start");
    addUserFonts(profile, folders, userFonts, true);
    if (keep)
        profile.keep();
    writeConnectorPort(profile);
    const fs::path log = profile.state() / "Kernova" / "debug.log";
    std::vector<std::string> extra = {"QT_QPA_PLATFORM=xcb", "KERNOVA_DEBUG=1"};
    if (opengl)
        extra.push_back("QSG_RHI_BACKEND=opengl");
    Child child({program}, profile.environment(extra),
                profile.root() / "output.txt");
    const double launch = child.startedAtEpochMs();

    FirstStart result;
    std::vector<LogLine> lines;
    while (epochMs() - launch < kLimitMs && child.running()) {
        sleepMs(50);
        lines = readLog(log);
        const auto written = firstLine(lines, "System fonts scan completed.");
        const auto shown = firstLine(lines, "System fonts scanned:");
        const auto first = firstLine(lines, " card specimens on screen.");
        if (!written || !shown || !first)
            continue;
        // The frame that showed the most pictures, once no frame has shown
        // more for a quiet second.
        std::optional<LogLine> settled;
        int count = 0;
        int previous = 0;
        int drops = 0;
        for (const auto& l : lines) {
            if (l.text.find(" card specimens on screen.") == std::string::npos)
                continue;
            const int onScreen = static_cast<int>(numberAfter(l.text, "Main: "));
            if (onScreen < previous)
                ++drops;
            previous = onScreen;
            if (onScreen > count) {
                settled = l;
                count = onScreen;
            }
        }
        if (epochMs() - settled->atMs < kQuietMs)
            continue;
        result.splash = since(firstLine(lines, "Standalone Splash Screen presented"), launch);
        result.window = since(firstLine(lines, "Workspace window drew its first frame."), launch);
        result.firstSpecimen = since(first, launch);
        result.visibleSpecimens = since(settled, launch);
        result.specimensAtVisible = count;
        result.drops = drops;
        result.catalogueWritten = since(written, launch);
        result.catalogueShown = since(shown, launch);
        result.fonts = numberAfter(written->text, "Valid fonts: ");
        result.softwareRenderer = firstLine(lines, "drawn by Qt Quick's software renderer").has_value();
        break;
    }
    if (result.visibleSpecimens < 0) {
        const bool ended = !child.running();
        lines = readLog(log);
        result.neverShown = ended && !firstLine(lines, "Standalone Splash Screen presented");
        result.missing = whyNoFigures(lines, ended, epochMs() - launch);
        if (!keep)
            result.missing += "\n  the program's own output:\n" + lastLines(profile.root() / "output.txt", 16);
    }
    result.residentBytes = residentBytes(child.pid());
    if (keep) {
        const std::string shot = (profile.root() / ("screen-" + std::to_string(run) + ".png")).string();
        (void)std::system(("import -window root " + shellQuote(shot) + " >/dev/null 2>&1").c_str());
        std::cout << "kept: " << profile.root().string() << "\n";
    }
    child.stop();
    return result;
}

// fc-cache -f with a cache folder of its own over `folders`: wall ms.
double fcCacheFirst(std::vector<std::string> folders, int userFonts)
{
    PrivateProfile profile("fc-cache");
    if (const std::string own = addUserFonts(profile, folders, userFonts, false); !own.empty())
        folders.push_back(own);
    const fs::path conf = profile.root() / "fonts.conf";
    std::ofstream out(conf);
    out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
    for (const auto& f : folders)
        out << "<dir>" << f << "</dir>\n";
    out << "<cachedir>" << (profile.root() / "cache").string() << "</cachedir>\n</fontconfig>\n";
    out.close();
    return timeShell("FONTCONFIG_FILE=" + shellQuote(conf.string()) + " fc-cache -f >/dev/null 2>&1");
}

// GNOME Font Manager's first start in a private home: the time of its last
// write into that home, once it has used no processor time for a while.
// -1 when it is not installed or never went quiet.
struct Anchor {
    double ms = -1;
    long long residentBytes = 0;
};

Anchor fontManagerFirst(const std::vector<std::string>& folders, int userFonts)
{
    const char* program = "/usr/bin/font-manager";
    if (::access(program, X_OK) != 0)
        return {};
    PrivateProfile profile("font-manager");
    addUserFonts(profile, folders, userFonts, true);
    Child child({program}, profile.environment({"NO_AT_BRIDGE=1", "GSETTINGS_BACKEND=memory"}),
                profile.root() / "output.txt");
    const double launch = child.startedAtEpochMs();
    double lastCpu = -1, idleSince = -1;
    Anchor anchor;
    while (epochMs() - launch < kLimitMs && child.running()) {
        sleepMs(100);
        const double cpu = processorMs(child.pid());
        if (cpu != lastCpu) {
            lastCpu = cpu;
            idleSince = epochMs();
            continue;
        }
        const double newest = newestWriteMs(profile.home());
        if (newest > 0 && epochMs() - idleSince >= 1500) {
            anchor.ms = newest - launch;
            anchor.residentBytes = residentBytes(child.pid());
            break;
        }
    }
    child.stop();
    return anchor;
}

double minimum(std::vector<double> v)
{
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
    return v.empty() ? -1 : *std::min_element(v.begin(), v.end());
}

double median(std::vector<double> v)
{
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void row(const char* name, const std::vector<double>& values, const char* note = "")
{
    std::printf("%-52s min %8.0f ms  median %8.0f ms  %s\n", name, minimum(values), median(values), note);
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 3;
    bool keep = false;
    bool opengl = false;
    int userFonts = 0;
    bool programOnly = false;
    std::string program = defaultProgram(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--program" && i + 1 < argc)
            program = argv[++i];
        else if (arg == "--keep")
            keep = true;
        else if (arg == "--opengl")
            opengl = true;
        else if (arg == "--user-fonts" && i + 1 < argc)
            userFonts = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--program-only")
            programOnly = true;
        else {
            std::cerr << "usage: bench_first_start [--runs N] [--program PATH] [--keep] [--opengl] [--user-fonts N] "
                         "[--program-only]\n";
            return 2;
        }
    }
    if (!canStartProgram("bench_first_start", program))
        return 2;
    // A display whose last client leaves starts over (Xvfb does), and a
    // program connecting while it does fails to start: the program's own
    // check of the display is such a client for a moment. Connected to it
    // for the whole run, the bench keeps it from starting over.
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> display(xcb_connect(nullptr, nullptr),
                                                                                 xcb_disconnect);

    std::vector<std::string> folders;
    for (const auto& f : Kernova::Platform::systemFontDirectories())
        if (fs::is_directory(f))
            folders.push_back(f);
    // Every contender reads the files from memory.
    for (const auto& f : folders)
        (void)std::system(("find " + shellQuote(f) + " -type f -exec cat {} + >/dev/null 2>&1").c_str());

    std::printf("load average before: %s\n", loadAverage().c_str());
    std::vector<double> splash, window, first, visible, written, shown, fcCache, fontManager;
    std::vector<double> resident, fmResident;
    long long fonts = 0;
    int specimens = 0;
    int drops = 0;
    bool software = false;
    for (int run = 0; run < runs; ++run) {
        FirstStart s = runProgram(program, keep, opengl, run, folders, userFonts);
        if (s.neverShown) {
            // It never reached the display: no first screen to time, so the
            // start is said and made once more.
            std::printf("run %d, not counted: %s\n", run + 1, s.missing.c_str());
            s = runProgram(program, keep, opengl, run, folders, userFonts);
        }
        software = software || s.softwareRenderer;
        splash.push_back(s.splash);
        window.push_back(s.window);
        first.push_back(s.firstSpecimen);
        visible.push_back(s.visibleSpecimens);
        written.push_back(s.catalogueWritten);
        shown.push_back(s.catalogueShown);
        resident.push_back(s.residentBytes / 1048576.0);
        fonts = std::max(fonts, s.fonts);
        specimens = std::max(specimens, s.specimensAtVisible);
        fcCache.push_back(programOnly ? -1 : fcCacheFirst(folders, userFonts));
        const Anchor fm = programOnly ? Anchor{} : fontManagerFirst(folders, userFonts);
        fontManager.push_back(fm.ms);
        fmResident.push_back(fm.residentBytes / 1048576.0);
        drops += s.drops;
        if (!s.missing.empty())
            std::printf("run %d: %s\n", run + 1, s.missing.c_str());
        std::printf("run %d: first specimen %.0f ms, visible %.0f ms (%d pictures), %d drops, catalogue %.0f ms; "
                    "fc-cache %.0f ms; font-manager %.0f ms\n",
                    run + 1, s.firstSpecimen, s.visibleSpecimens, s.specimensAtVisible, s.drops,
                    s.catalogueWritten, fcCache.back(), fm.ms);
        std::fflush(stdout);
    }

    std::printf("\nFirst start on an empty profile, %lld faces from %zu folders, %d runs, drawn by %s\n", fonts,
                folders.size(), runs, software ? "Qt Quick's software renderer" : "OpenGL");
    row("splash shown", splash);
    row("main window first frame", window);
    row("first card specimen on screen", first);
    char note[96];
    std::snprintf(note, sizeof note, "(%d pictures; target: within 1000 ms)", specimens);
    row("all visible card specimens on screen", visible, note);
    std::printf("frames that showed fewer card specimens than the frame before: %d in %d runs (target 0)\n", drops,
                runs);
    row("catalogue written (discovery's last write)", written);
    row("catalogue shown (reload asked)", shown);
    if (!programOnly)
        row("anchor: fc-cache -f, private cache, same folders", fcCache, "(includes its own 2 s sleep)");
    const double ours = median(written);
    const double fc = median(fcCache);
    if (ours > 0 && fc > 0)
        std::printf("ratio fc-cache / catalogue written (median): %.2f (less its 2 s sleep: %.2f)\n", fc / ours,
                    (fc - 2000) / ours);
    if (programOnly) {
        std::printf("anchors: left out (--program-only)\n");
    } else if (minimum(fontManager) < 0) {
        std::printf("anchor: GNOME Font Manager: not installed, skipped\n");
    } else {
        row("anchor: GNOME Font Manager first-start cache", fontManager);
        std::printf("ratio font-manager / catalogue written (median): %.2f  (target >= 3)\n",
                    median(fontManager) / ours);
        std::printf("resident memory at the end: ours median %.0f MiB, font-manager median %.0f MiB\n",
                    median(resident), median(fmResident));
    }
    if (minimum(fontManager) < 0)
        std::printf("resident memory at the end: ours median %.0f MiB\n", median(resident));
    std::printf("load average after: %s\n", loadAverage().c_str());
    return 0;
}
