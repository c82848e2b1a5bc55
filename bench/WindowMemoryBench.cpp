// Resident memory of the real program on a display while a person uses it.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench_window_memory [--program PATH] [--searches N] [--keep]
//
// The program starts on an empty profile (it catalogues the installed fonts
// as on a first start); its resident memory is read once it has gone quiet,
// then after the whole grid has been scrolled to the end and back twice
// with the mouse wheel (xdotool), then after N (default 50) searches typed
// into the search field, and once more after a third scroll through the
// grid. Each figure is printed with its ratio to the first-start value
// (target: at most 1.5). Beside it, when it is installed, GNOME Font
// Manager's resident memory after its own first start on the same fonts and
// after the same scrolling of its list.
#include "ProgramRun.h"
#include "bench/XWindows.h"

#include <array>
#include <iostream>
#include <memory>

using namespace KernovaBench;

namespace {



// A fingerprint of the whole screen.
std::string screenHash()
{
    return commandOutput("xwd -root -silent 2>/dev/null | md5sum");
}


// Wheel turns at (x, y), `button` 5 down or 4 up, in bursts until the screen
// stops changing (the end of the list is reached); bounded.
int scrollToEnd(int x, int y, int button)
{
    xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
    std::string last;
    int bursts = 0;
    for (int stable = 0; bursts < 600 && stable < 2; ++bursts) {
        xdotool("click --repeat 20 --delay 12 " + std::to_string(button));
        sleepMs(60);
        const std::string now = screenHash();
        stable = now == last ? stable + 1 : 0;
        last = now;
    }
    return bursts;
}

// Resident memory once the process has used no processor time for a
// second (bounded at 15 s), in bytes.
long long settledResident(pid_t pid)
{
    double lastCpu = -1;
    double idleSince = epochMs();
    const double start = epochMs();
    while (epochMs() - start < 15000) {
        sleepMs(200);
        const double cpu = processorMs(pid);
        // Less than 2 % of a core counts as quiet.
        if (lastCpu >= 0 && cpu - lastCpu > 4) {
            idleSince = epochMs();
        } else if (epochMs() - idleSince >= 1000) {
            break;
        }
        lastCpu = cpu;
    }
    return residentBytes(pid);
}

double mib(long long bytes)
{
    return bytes / 1048576.0;
}

void show(const char* name, long long bytes, long long anchor, pid_t pid = 0)
{
    std::printf("%-50s %8.1f MiB  ratio %.2f", name, mib(bytes), anchor > 0 ? double(bytes) / anchor : 0.0);
    // Private memory and mapped files (fonts, libraries) apart.
    if (pid > 0)
        std::printf("  (anonymous %.1f MiB, files %.1f MiB)", mib(statusBytes(pid, "RssAnon:")),
                    mib(statusBytes(pid, "RssFile:")));
    std::printf("\n");
    std::fflush(stdout);
}

const char* kSearches[] = {"sans", "serif", "mono", "dejavu", "noto", "bold", "italic", "liberation", "c059",
                           "nimbus", "cantarell", "z", "gothic", "urw", "math", "light", "condensed", "roman",
                           "p052", "book", "ar", "e", "display", "symbol", "xyz"};

}  // namespace

int main(int argc, char** argv)
{
    std::string program = defaultProgram(argv[0]);
    int searches = 50;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--program" && i + 1 < argc)
            program = argv[++i];
        else if (arg == "--searches" && i + 1 < argc)
            searches = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--keep")
            keep = true;
        else {
            std::cerr << "usage: bench_window_memory [--program PATH] [--searches N] [--keep]\n";
            return 2;
        }
    }
    if (!canStartProgram("bench_window_memory", program))
        return 2;
    std::printf("load average before: %s\n", loadAverage().c_str());

    PrivateProfile profile("window-memory");
    if (keep)
        profile.keep();
    writeConnectorPort(profile);
    const fs::path log = profile.state() / "Kernova" / "debug.log";
    Child child({program}, profile.environment({"QT_QPA_PLATFORM=xcb", "KERNOVA_DEBUG=1"}),
                profile.root() / "output.txt");
    const double launch = child.startedAtEpochMs();
    bool ready = false;
    while (!ready && epochMs() - launch < 90000 && child.running()) {
        sleepMs(100);
        const auto lines = readLog(log);
        ready = firstLine(lines, "Main application window presented") && firstLine(lines, "System fonts scanned:");
    }
    if (!ready) {
        std::cerr << "the program did not come up (log: " << log.string() << ")\n";
        profile.keep();
        return 1;
    }
    const long long firstStart = settledResident(child.pid());
    const auto window = largestWindowOf(child.pid());
    if (!window) {
        std::cerr << "no window of the program found\n";
        return 1;
    }
    // The middle of the grid, right of the sidebar.
    const int gridX = window->x + window->width * 3 / 5;
    const int gridY = window->y + window->height / 2;

    show("after the first start (anchor)", firstStart, firstStart, child.pid());
    int bursts = 0;
    for (int pass = 0; pass < 2; ++pass) {
        bursts += scrollToEnd(gridX, gridY, 5);
        bursts += scrollToEnd(gridX, gridY, 4);
    }
    const long long scrolled = settledResident(child.pid());
    std::printf("(scrolled end to end twice: %d wheel bursts of 20)\n", bursts);
    show("after scrolling the whole grid twice", scrolled, firstStart, child.pid());

    for (int i = 0; i < searches; ++i) {
        xdotool("key --clearmodifiers ctrl+f");
        xdotool("key --clearmodifiers ctrl+a BackSpace");
        xdotool(std::string("type --delay 25 ") + kSearches[i % std::size(kSearches)]);
        sleepMs(350);
        if (keep && i == 0)
            (void)std::system(("import -window root " + shellQuote((profile.root() / "search.png").string())
                               + " >/dev/null 2>&1")
                                  .c_str());
    }
    xdotool("key --clearmodifiers ctrl+a BackSpace");
    xdotool("key Escape");
    const long long searched = settledResident(child.pid());
    std::printf("(%d searches typed)\n", searches);
    show("after the searches", searched, firstStart, child.pid());

    scrollToEnd(gridX, gridY, 5);
    scrollToEnd(gridX, gridY, 4);
    const long long third = settledResident(child.pid());
    show("after one more scroll through the grid", third, firstStart, child.pid());
    std::printf("target: at most 1.5 x the first-start value\n");
    if (keep) {
        (void)std::system(("import -window root " + shellQuote((profile.root() / "screen.png").string())
                           + " >/dev/null 2>&1")
                              .c_str());
        std::cout << "kept: " << profile.root().string() << "\n";
    }
    child.stop();

    // GNOME Font Manager on the same fonts, when it is installed.
    const char* manager = "/usr/bin/font-manager";
    if (::access(manager, X_OK) == 0) {
        PrivateProfile other("font-manager-memory");
        Child fm({manager}, other.environment({"NO_AT_BRIDGE=1", "GSETTINGS_BACKEND=memory"}),
                 other.root() / "output.txt");
        sleepMs(1500);
        const long long fmFirst = settledResident(fm.pid());
        show("GNOME Font Manager after its first start", fmFirst, firstStart, fm.pid());
        if (const auto w = largestWindowOf(fm.pid())) {
            const int x = w->x + w->width / 3, y = w->y + w->height / 2;
            for (int pass = 0; pass < 2; ++pass) {
                scrollToEnd(x, y, 5);
                scrollToEnd(x, y, 4);
            }
            const long long fmScrolled = settledResident(fm.pid());
            show("GNOME Font Manager after scrolling its list twice", fmScrolled, firstStart, fm.pid());
            std::printf("(its own growth: %.2f)\n", fmFirst > 0 ? double(fmScrolled) / fmFirst : 0.0);
        }
        fm.stop();
    } else {
        std::printf("GNOME Font Manager: not installed, skipped\n");
    }
    std::printf("load average after: %s\n", loadAverage().c_str());
    return 0;
}
