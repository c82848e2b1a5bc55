// Resolves a design application's report of 20 missing fonts (confident
// matches, unknown families and system fonts) against a catalogue of 100,000
// generated rows, and times the GUI thread's share (reading the report and
// its signature). Anchor, from the same run: the 20 findFontsByName queries
// alone. Activation is left out (every candidate counts as present and
// already active), so the figure is the matching itself.
//
// Then a Drawvane document's fonts: a loopback stand-in for Drawvane answers
// "text.fonts" with a reply near the 8 MB line bound (150,000 text nodes,
// each font missing),
// and a 5 ms timer on the GUI thread records how late its ticks come while
// the client takes the reply in, against the same timer idle (anchor).
// Usage: bench_missing_fonts [--json] [--count N]
#include "bench/StopSignals.h"
#include "connectors/DrawvaneMCPClient.h"
#include "connectors/MissingFontResolver.h"
#include "connectors/MissingFontsReport.h"
#include "connectors/SystemFontNames.h"
#include "db/FontDatabase.h"
#include "db/FontDocument.h"
#include "activation/FontActivator.h"
#include "activation/FontBroadcaster.h"
#include "platform/FontconfigFamilies.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

// The process's own engines, as the program hands them to the connectors.
HostServices programHostServices()
{
    // Each entry is a lambda, so an engine's accessor runs only when a connector calls that entry.
    // The written reference return types matter: a deduced return type would drop the reference
    // and try to return a copy of the single instance.
    HostServices services;
    services.activator = []() -> FontActivator& { return FontActivator::getInstance(); };
    services.database = []() -> Kernova::FontDatabase& { return Kernova::FontDatabase::getInstance(); };
    services.broadcaster = []() -> Kernova::FontBroadcaster& { return Kernova::FontBroadcaster::getInstance(); };
    services.families = []() -> Kernova::Platform::FontconfigFamilies& {
        return Kernova::Platform::FontconfigFamilies::instance();
    };
    return services;
}

using Clock = std::chrono::steady_clock;
bool g_json = false;

double timeMs(const std::function<void()>& fn)
{
    const auto start = Clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// An anchor of 0 means there is nothing to compare with: the text form then leaves the ratio out,
// while the JSON form still prints the field as 0.00. The ratio is plain division, so 30 ms
// against a 20 ms anchor shows as 1.50.
void report(const char* name, double ms, double anchorMs)
{
    if (g_json)
        std::printf("{\"bench\":\"missing_fonts\",\"name\":\"%s\",\"ms\":%.3f,\"ratio\":%.2f}\n", name, ms,
                    anchorMs > 0 ? ms / anchorMs : 0.0);
    else if (anchorMs > 0)
        std::printf("%-44s %10.3f ms  (%.2fx anchor)\n", name, ms, ms / anchorMs);
    else
        std::printf("%-44s %10.3f ms\n", name, ms);
}

// Rows come in groups of eight, one family per group and one style per row, and depend on nothing
// but the row number. reportText() names families by this scheme, so changing the word lists or
// their order changes which of its entries can be found.
std::vector<Kernova::CachedFontEntry> generate(int count)
{
    static const char* const first[] = {"Open", "Noto", "Roboto", "Source", "Fira", "IBM Plex", "Libre", "Work",
                                        "Space", "Inter", "Nunito", "Merri", "Playfair", "Crimson", "Lato", "Oswald"};
    static const char* const second[] = {"Sans", "Serif", "Mono", "Display", "Text", "Condensed", "Slab", "Grotesk"};
    static const char* const styles[] = {"Regular", "Bold", "Italic", "Light", "Medium", "Black", "Thin", "SemiBold"};
    std::vector<Kernova::CachedFontEntry> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto& e = out[static_cast<std::size_t>(i)];
        const int family = i / 8;
        // The first word turns over with each family and the second after every 16, which gives
        // 128 plain names. Row 3697 is family 462: 462 % 16 = 14 is "Lato", (462 / 16) % 8 = 4 is
        // "Text", 462 / 128 = 3 is the suffix, and 3697 % 8 = 1 is "Bold", so the row is "Lato
        // Text 3 Bold".
        std::string name = std::string(first[family % 16]) + " " + second[(family / 16) % 8];
        // From family 128 on the word pairs repeat, and the number keeps family names distinct.
        // The default 100,000 rows make 12,500 families, with suffixes up to 97.
        if (family >= 128)
            name += " " + std::to_string(family / 128);
        const char* style = styles[i % 8];
        auto& f = e.info;
        f.filePath = "/home/user/fonts/" + std::to_string(family % 97) + "/" + name + "-" + style + ".ttf";
        f.fileName = name + "-" + style + ".ttf";
        f.familyName = name;
        f.styleName = style;
        f.fullName = name + " " + style;
        // The family's spaces stay in this name, as in "Open Sans-Bold". reportText() builds the
        // names of its known fonts the same way, so the two agree exactly.
        f.postscriptName = name + "-" + style;
        f.source = "local";
        f.fileSize = 20000 + i;
        e.fileSize = f.fileSize;
        e.lastWriteTime = 1700000000 + i;
    }
    return out;
}

std::string reportText()
{
    std::string fonts;
    auto add = [&fonts](const std::string& family, const std::string& style, const std::string& ps) {
        // The values go into the JSON unescaped, so a family, style or PostScript name added here
        // must hold no quote or backslash.
        fonts += std::string(fonts.empty() ? "" : ",") + R"({"familyName":")" + family + R"(","styleName":")" + style
                 + R"(","postscriptName":")" + ps + "\"}";
    };
    // Eight confident matches, six families nowhere in the library, six system fonts.
    const char* const known[] = {"Open Sans", "Roboto Mono", "Fira Serif", "Inter Display",
                                 "Lato Text 3", "Oswald Slab 7", "Noto Sans 12", "Crimson Grotesk 40"};
    // These names exist only if the catalogue is large enough. "Crimson Grotesk 40" is family 40 *
    // 128 + 7 * 16 + 13 = 5245 and its Bold is row 41961, so with --count below 41962 it is no
    // longer a known font and the resolved count may change.
    for (const char* family : known)
        add(family, "Bold", std::string(family) + "-Bold");
    for (int i = 0; i < 6; ++i)
        add("Unheard Of " + std::to_string(i), "Regular", "UnheardOf" + std::to_string(i) + "-Regular");
    for (const char* family : {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono", "Liberation Sans", "Arial", "Courier"})
        add(family, "Regular", family);
    return R"({"action":"missing_fonts_result","host":"Adobe Illustrator 2025","documentTitle":"Poster","fonts":[)"
           + fonts + "]}";
}


// The longest lateness of a 5 ms GUI timer until `done` holds (looked at on
// each tick) or `limitMs` has passed. The thread runs a real event loop,
// which sleeps in its poll between events as the program's does.
template <typename Done>
double longestLateness(Done done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    // -1 marks that no tick has come yet. The first tick only sets the starting point, so the time
    // taken to enter the loop is not counted as lateness.
    qint64 last = -1;
    double worst = 0;
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // Lateness is the gap between two ticks less the 5 ms interval: ticks at 10 ms and 27 ms
        // give 17 - 5 = 12 ms.
        if (last >= 0)
            worst = std::max(worst, (now - last) / 1e6 - 5.0);
        last = now;
        // This check comes after the gap is recorded. A stall that ends with `done` becoming true
        // is seen by the next tick, so it is counted before the loop quits.
        if (done())
            loop.quit();
    });
    QTimer::singleShot(limitMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    timer.start();
    // A quit() before exec() has no effect, so a condition that already holds has to skip the
    // loop; the result is then 0.
    if (!done())
        loop.exec();
    return worst;
}

// A "text.fonts" result under the 8 MB line bound: 150,000 text nodes of
// 30,000 missing families.
std::string drawvaneFontsResult()
{
    // A node takes about 51 bytes with its comma, so the whole comes to some 7.6 million bytes,
    // printed later as about 7.2 MB because that figure divides by 1048576. Each family occurs
    // five times. More nodes or longer names eat into the small margin left under the line bound.
    std::string nodes;
    for (int i = 0; i < 150000; ++i)
        nodes += std::string(i ? "," : "") + R"({"font":"Missing Family )" + std::to_string(i % 30000)
               + R"(","status":"missing"})";
    return R"({"title":"Catalogue","nodes":[)" + nodes + "]}";
}

}  // namespace

int main(int argc, char** argv)
{
    int count = 100000;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--json")
            g_json = true;
        else if (a == "--count" && i + 1 < argc)
            count = std::atoi(argv[++i]);
    }
    // mkdtemp needs the six X at the end and overwrites them in place, so `tmpl` holds the real
    // folder name only after the call. The uses below depend on that order.
    std::string tmpl = (std::filesystem::temp_directory_path() / "kernova-bench-missing-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        return 1;
    const StopSignals::RemoveOnStop removeOnStop(tmpl);
    const std::filesystem::path dir = tmpl;
    int rc = 0;
    {
        // The block ends the database's life before the folder that holds its files is removed at
        // the end of main.
        Kernova::FontDatabase db(dir);
        if (!db.initialize() || !db.putBatch(generate(count)))
            return 1;
        // Background work left over from the large batch would otherwise overlap the timed
        // queries.
        db.waitForBackgroundCheckpoint();
        // The system names are built once per 300 s; built here, outside the timing.
        (void)Kernova::Connectors::isWindowsSystemFontName(
            "warm-up", Kernova::Platform::FontconfigFamilies::instance());

        const std::string text = reportText();
        using namespace Kernova::Connectors;
        ParsedMissingFontsReport parsed;
        std::string signature;
        constexpr int kGuiRounds = 200;
        // One pass is short, so the time is averaged over 200. `parsed` keeps the last pass's
        // result, which feeds both the anchor queries and the resolver below.
        const double guiMs = timeMs([&] {
                                 for (int i = 0; i < kGuiRounds; ++i) {
                                     parsed = parseMissingFontsReport(text);
                                     signature = missingFontsSignature(
                                         missingHostDisplayName(reportHostName(parsed.report, "illustrator", {}), ""),
                                         parsed.report);
                                 }
                             })
                             / kGuiRounds;

        // The names are cleaned before the clock starts, so the anchor holds the lookups alone.
        std::vector<MissingFontQuery> queries;
        for (const MissingFontEntry& font : parsed.report.fonts)
            queries.push_back(cleanMissingFontQuery(font.familyName, font.styleName, font.postscriptName));
        MissingFontResolverServices services;
        services.findFontsByName = [&db](const std::string& family, const std::string& ps, int limit) {
            return db.findFontsByName(family, ps, limit);
        };
        const HostServices host = programHostServices();
        services.isSystemFontName = [host](const std::string& name) {
            return isWindowsSystemFontName(name, host.families());
        };
        services.isAlreadyAvailable = [host](const std::string& family, const std::string& ps, const std::string& style) {
            return isMissingFontAlreadyAvailable(family, ps, style, host);
        };
        // The generated paths have no files behind them; a real check on disk would turn every
        // candidate down.
        services.fileExists = [](const std::string&) { return true; };
        services.isFontActive = [](const std::string&) { return true; };
        services.activate = [](const std::string&, const std::string&, std::string&) { return true; };
        services.isAutoActivateEnabled = [](const std::string&) { return true; };

        constexpr int kRounds = 5;
        double anchorMs = 0;
        double taskMs = 0;
        std::size_t resolved = 0;
        std::size_t unresolved = 0;
        // Anchor and task alternate within each round, so a change in machine load during the run
        // touches both sides of the ratio.
        for (int round = 0; round < kRounds; ++round) {
            anchorMs += timeMs([&] {
                for (const MissingFontQuery& q : queries)
                    (void)db.findFontsByName(q.family, q.postscript, kCandidateLimit);
            });
            taskMs += timeMs([&] {
                const MissingFontResolution r = resolveMissingFonts(parsed.report.fonts, "Adobe Illustrator", false, services);
                resolved = r.resolved.size();
                unresolved = r.unresolved.size();
            });
        }
        anchorMs /= kRounds;
        taskMs /= kRounds;
        std::printf("catalogue %d rows, report of %zu fonts: %zu resolved, %zu unresolved, rest skipped\n", count,
                    parsed.report.fonts.size(), resolved, unresolved);
        report("anchor: 20 findFontsByName queries", anchorMs, 0);
        report("resolver task (matching, no activation)", taskMs, anchorMs);
        report("GUI thread: read report + signature", guiMs, 0);
        // Exit code 2 means a time limit was passed: 1000 ms for the averaged matching or 2 ms for
        // reading the report. The Drawvane part replaces it with 1 if no report arrives, and its
        // 50 ms target is only printed.
        if (taskMs > 1000 || guiMs > 2)
            rc = 2;
    }
    {
        // A Drawvane stand-in on loopback: engine.commands, then the reply.
        int argcQt = 1;
        // QCoreApplication keeps referring to the argument count and array, so they are declared
        // before it and outlive it.
        char name[] = "bench_missing_fonts";
        char* argvQt[] = {name, nullptr};
        QCoreApplication app(argcQt, argvQt);
        const std::string result = drawvaneFontsResult();
        QTcpServer server;
        // Port 0 lets the system pick a free port; the client is given the chosen one through
        // serverPort().
        server.listen(QHostAddress::LocalHost, 0);
        std::size_t replyBytes = 0;
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            QTcpSocket* peer = server.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead, [peer, &result, &replyBytes] {
                // One readyRead may bring part of a line or several lines. Complete ones are
                // answered here, and a partial one stays in the socket's buffer until more data
                // arrives.
                while (peer->canReadLine()) {
                    // With exceptions turned off, bad JSON gives a discarded value, which is not
                    // an object and is skipped below. A message without an id is skipped too, as
                    // there is nothing to address a reply to.
                    const nlohmann::json request = nlohmann::json::parse(peer->readLine().toStdString(), nullptr, false);
                    if (!request.is_object() || !request.contains("id"))
                        continue;
                    const std::string id = std::to_string(request["id"].get<long long>());
                    // The search covers the whole serialised request, so it does not matter in
                    // which field the name stands. Any other request with an id gets an empty
                    // list.
                    const bool fonts = request.dump().find("text.fonts") != std::string::npos;
                    const std::string line = R"({"id":)" + id + R"(,"result":)" + (fonts ? result : "[]") + "}\n";
                    if (fonts)
                        replyBytes = line.size();
                    peer->write(line.data(), qint64(line.size()));
                }
            });
        });
        DrawvaneMCPClient client(programHostServices());
        client.setEndpoints({{QStringLiteral("127.0.0.1"), server.serverPort()}});
        // Answering false for every font leaves none of the reply's families counted as available.
        client.setFontAvailability([](const std::string&, const std::string&, const std::string&) { return false; });
        int reports = 0;
        QElapsedTimer took;
        double reportMs = 0;
        QObject::connect(&client, &DrawvaneMCPClient::missingFontsDetected, [&] {
            // Only the first report sets the time; later ones just raise the count.
            if (reports++ == 0)
                reportMs = double(took.elapsed());
        });
        // The condition never holds, so this runs its full second. It is taken before the watcher
        // starts, with the same timer and loop, to show the machine's own jitter.
        const double idle = longestLateness([] { return false; }, 1000);
        client.startWatcher(600000);
        took.start();
        const double busy = longestLateness([&] { return reports > 0; }, 60000);
        // Without a report the figure is the time spent waiting, up to about the 60 s limit, and
        // the line printed below says "NOT received".
        if (reports == 0)
            reportMs = double(took.elapsed());
        // If getloadavg fails, the array keeps its zero and 0.00 is printed.
        double load[1] = {0};
        ::getloadavg(load, 1);
        std::printf("Drawvane reply of %.1f MB: report after %.0f ms (%s)\n", replyBytes / 1048576.0, reportMs,
                    reports > 0 ? "received" : "NOT received");
        std::printf("%-44s %10.2f ms  (idle anchor %.2f ms; target < 50 ms)\n", "GUI thread: longest tick lateness",
                    busy, idle);
        std::printf("load average %.2f\n", load[0]);
        std::fflush(stdout);
        if (reports == 0)
            rc = 1;
        client.stopWatcher();
    }
    std::filesystem::remove_all(dir);
    return rc;
}
