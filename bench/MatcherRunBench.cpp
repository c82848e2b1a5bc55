// Times the matcher controller's whole run against the engine's matchFonts
// alone in the same run, and the longest stall of the GUI event loop while
// runs and index builds start, cancel and restart.
//
//   bench_matcher_run [--fonts N] [--rounds N] [--json]   (default 10000 fonts, 3 rounds)
//
// Set-up as bench_matcher: Debian's outline fonts linked under several names
// into a private folder until there are N paths, catalogued and indexed. The
// sample is "Hamburg" drawn in DejaVu Sans by Qt. The remote matcher is a
// loopback service that answers after 3 s.
//
// Cases:
// - offline run: startMatching to matchFinished with the library only,
//   against matchFonts over the same fonts (the controller's added work:
//   result rows, posting back), over the font list kept from the run before;
//   and the same right after a catalogue change notice, when the run reads
//   the catalogue's rows again; and the same when the studio got its image
//   after the change and the user took a moment before starting the run
//   (the list is read ahead meanwhile, off the GUI thread);
// - run with the service: both sources, against the slower of matchFonts and
//   the service's 3 s (the two run side by side);
// - GUI stall: the longest gap between ticks of a 2 ms timer during start,
//   cancel, an immediate new run, and an index build started after a cancel.
#include "db/FontDatabase.h"
#include "matcher/FontMatcherController.h"
#include "matcher/MatchRun.h"
#include "matcher/engine/FontMatcherEngine.h"
#include "matcher/engine/GlyphFingerprinter.h"

#include "PrivateHome.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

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

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void report(const char* name, const char* unit, double value, const char* anchorName, double anchor, double ratio,
            const char* note)
{
    if (json) {
        std::printf("{\"case\":\"%s\",\"%s\":%.4f,\"anchor\":\"%s\",\"anchor_value\":%.4f,\"ratio\":%.3f}\n", name,
                    unit, value, anchorName, anchor, ratio);
        return;
    }
    std::printf("%-30s %10.3f %-4s %-30s %10.3f   ratio %6.3f   (%s)\n", name, value, unit, anchorName, anchor, ratio,
                note);
}

std::vector<std::string> debianFontFiles()
{
    std::vector<std::string> files;
    for (const char* folder : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation2",
                               "/usr/share/fonts/opentype/urw-base35", "/usr/share/fonts/opentype/ebgaramond",
                               "/usr/share/fonts/truetype/noto", "/usr/share/fonts/opentype/noto"}) {
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
            const auto ext = entry.path().extension().string();
            if ((ext == ".ttf" || ext == ".otf") && entry.file_size() < 4 * 1024 * 1024
                && entry.path().filename().string().find("Emoji") == std::string::npos)
                files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A one-route HTTP service on its own thread: every request is answered
// after `delayMs` with an empty match list.
class SlowService {
public:
    explicit SlowService(int delayMs)
    {
        m_thread.start();
        QObject context;
        context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &context,
            [this, delayMs] {
                m_server = new QTcpServer();
                m_server->listen(QHostAddress::LocalHost, 0);
                m_port = m_server->serverPort();
                QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this, delayMs] {
                    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                        QTimer::singleShot(delayMs, socket, [socket] {
                            const QByteArray body = "{\"matches\":[]}";
                            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                          + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                            socket->flush();
                            socket->disconnectFromHost();
                        });
                    }
                });
            },
            Qt::BlockingQueuedConnection);
    }
    ~SlowService()
    {
        QObject context;
        context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(&context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    quint16 port() const { return m_port; }

private:
    QThread m_thread;
    QTcpServer* m_server = nullptr;
    quint16 m_port = 0;
};

// The longest gap between ticks of a 2 ms timer while `work` runs and for
// `settleMs` afterwards.
double longestStallMs(const std::function<void()>& work, int settleMs)
{
    QElapsedTimer clock;
    double longest = 0;
    qint64 last = 0;
    QTimer ticker;
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, double(now - last) / 1e6);
        last = now;
    });
    clock.start();
    ticker.start();
    QEventLoop loop;
    QTimer::singleShot(0, [&] {
        const qint64 before = clock.nsecsElapsed();
        work();
        longest = std::max(longest, double(clock.nsecsElapsed() - before) / 1e6);
        last = clock.nsecsElapsed();
    });
    QTimer::singleShot(settleMs, &loop, &QEventLoop::quit);
    loop.exec();
    return longest;
}

bool waitForSignalCount(const int& count, int target, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (count < target && clock.elapsed() < timeoutMs) {
        // Sleeps until an event arrives (the run's posts), no busy loop.
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &loop,
                         &QEventLoop::quit);
        loop.exec(QEventLoop::WaitForMoreEvents);
    }
    return count >= target;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// `fontCount` links to Debian's font files under `linkDir`, as catalogue
// rows and as the engine's font list.
void linkFonts(const std::vector<std::string>& files, const fs::path& linkDir, int fontCount,
               std::vector<Kernova::CachedFontEntry>& entries, std::vector<Kernova::FontInfo>& fonts)
{
    fs::create_directories(linkDir);
    for (int i = 0; i < fontCount; ++i) {
        const fs::path file = files[std::size_t(i) % files.size()];
        const fs::path link = linkDir / (std::to_string(i) + "-" + file.filename().string());
        fs::create_symlink(file, link);
        Kernova::CachedFontEntry entry;
        entry.info.filePath = link.string();
        entry.info.fileName = link.filename().string();
        entry.info.familyName = file.stem().string();
        entry.info.styleName = "Regular";
        entry.info.format = "TTF";
        entry.lastWriteTime = 100;
        entry.fileSize = 1000;
        entries.push_back(entry);
        fonts.push_back(entry.info);
    }
}

// "Hamburg" drawn in DejaVu Sans by Qt.
QImage drawSample()
{
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    QImage sample(700, 200, QImage::Format_RGB32);
    sample.fill(Qt::white);
    QPainter painter(&sample);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(90);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 12);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(sample.rect(), Qt::AlignCenter, QStringLiteral("Hamburg"));
    painter.end();
    return sample;
}

// What the timed runs share: the controller, the count of its finished
// runs, and matchFonts' own inputs.
struct Bench {
    Kernova::FontDatabase& database;
    Kernova::FontMatcherEngine& engine;
    FontMatcherController& controller;
    const std::vector<Kernova::FontInfo>& fonts;
    const QImage& sample;
    int rounds = 3;
    int finished = 0;
    std::vector<Kernova::TargetGlyphInput> targets;
    Kernova::MatchFilterOptions options;
};

// matchFonts alone against whole runs: first the runs that read the
// catalogue (each after a change notice), then the runs over the list kept
// from the run before.
bool timeOfflineRuns(Bench& b, std::vector<double>& alone, std::vector<double>& offline,
                     std::vector<double>& changed, std::size_t& aloneCount)
{
    for (int r = 0; r < 2 * b.rounds; ++r) {
        auto start = Clock::now();
        auto results = b.engine.matchFonts(b.targets, b.options, b.fonts, {});
        if (results.empty() && b.options.category == "serif") {
            b.options.category = "all";
            results = b.engine.matchFonts(b.targets, b.options, b.fonts, {});
        }
        aloneCount = results.size();
        alone.push_back(secondsSince(start));

        b.controller.setSearchGoogleFonts(false);
        const bool afterChange = r < b.rounds;
        if (afterChange)
            b.controller.onCatalogueChanged();
        start = Clock::now();
        b.controller.startMatching();
        if (!waitForSignalCount(b.finished, r + 1, 120000)) {
            std::fprintf(stderr, "bench_matcher_run: the run did not end\n");
            return false;
        }
        (afterChange ? changed : offline).push_back(secondsSince(start));
    }
    return true;
}

// The catalogue read a run makes after a change, against the whole summary
// rows and a check of every file that runs used to make.
bool printCatalogueRead(Kernova::FontDatabase& database)
{
    auto start = Clock::now();
    std::vector<Kernova::FontInfo> matchable;
    if (!database.getMatchableFonts(matchable))
        return false;
    const double narrow = secondsSince(start);
    start = Clock::now();
    const auto rows = database.getFastCatalogSummary(-1, 0);
    const double summary = secondsSince(start);
    start = Clock::now();
    int n = 0;
    for (const auto& row : rows) {
        std::error_code error;
        n += fs::is_regular_file(row.filePath, error) ? 1 : 0;
    }
    if (!json)
        std::printf("%-30s %10.3f s    (whole summary %.3f s, file checks %.3f s for %d files)\n",
                    "catalogue read (narrow)", narrow, summary, secondsSince(start), n);
    return true;
}

// The studio gets its image after a change; the list is read ahead while
// the user picks letters (here: a pause of twice the read).
bool timeReadAhead(Bench& b, std::vector<double>& ahead, double& adoptStall, double& readStall)
{
    auto start = Clock::now();
    std::vector<Kernova::FontInfo> matchable;
    if (!b.database.getMatchableFonts(matchable))
        return false;
    const int pauseMs = std::max(500, int(2000 * secondsSince(start)));
    for (int r = 0; r < b.rounds; ++r) {
        const int before = b.finished;
        b.controller.onCatalogueChanged();
        adoptStall = std::max(adoptStall, longestStallMs([&] {
            b.controller.adoptSampleImage(b.sample, QStringLiteral("bench"), QString());
        }, 0));
        b.controller.performSegmentation();
        b.controller.distributeWord(QStringLiteral("Hamburg"));
        readStall = std::max(readStall, longestStallMs([] {}, pauseMs));
        start = Clock::now();
        b.controller.startMatching();
        if (!waitForSignalCount(b.finished, before + 1, 120000)) {
            std::fprintf(stderr, "bench_matcher_run: the run did not end\n");
            return false;
        }
        ahead.push_back(secondsSince(start));
    }
    return true;
}

// With the service answering after 3 s.
bool timeWithService(Bench& b, double aloneMedian)
{
    SlowService service(3000);
    {
        QSettings settings(QStringLiteral("Kernova"), QStringLiteral("Kernova"));
        settings.setValue(QStringLiteral("Service/Host"), QStringLiteral("127.0.0.1"));
        settings.setValue(QStringLiteral("Service/Port"), service.port());
        settings.setValue(QStringLiteral("Service/UseTls"), false);
    }
    b.controller.setSearchGoogleFonts(true);
    std::vector<double> both;
    for (int r = 0; r < b.rounds; ++r) {
        const int before = b.finished;
        const auto start = Clock::now();
        b.controller.startMatching();
        if (!waitForSignalCount(b.finished, before + 1, 120000))
            return false;
        both.push_back(secondsSince(start));
    }
    const double bothMedian = median(both);
    const double slower = std::max(aloneMedian, 3.0);
    report("run with the 3 s service", "s", bothMedian, "max(matchFonts, 3 s)", slower, bothMedian / slower,
           "target: under 20 % added");
    b.controller.setSearchGoogleFonts(false);
    return true;
}

// The GUI thread while runs and builds start and stop.
void timeStalls(Bench& b)
{
    FontMatcherController& controller = b.controller;
    const double startStall = longestStallMs([&] { controller.startMatching(); }, 300);
    const double cancelStall = longestStallMs([&] { controller.cancelMatching(); }, 100);
    const double restartStall = longestStallMs([&] { controller.startMatching(); }, 300);
    waitForSignalCount(b.finished, b.finished + 1, 120000);
    controller.startIndexing();
    controller.cancelIndexing();
    const double indexStall = longestStallMs([&] { controller.startIndexing(); }, 300);
    const double worst = std::max({startStall, cancelStall, restartStall, indexStall});
    report("longest GUI stall", "ms", worst, "frame at 60 Hz", 16.7, worst / 16.7, "target under 50 ms");
    if (!json)
        std::printf("  start %.1f ms, cancel %.1f ms, new run %.1f ms, index after cancel %.1f ms\n", startStall,
                    cancelStall, restartStall, indexStall);
}

// Every timed case over the catalogued fonts; false when a run did not end.
bool runCases(Bench& b)
{
    std::vector<double> alone, offline, changed;
    std::size_t aloneCount = 0;
    if (!timeOfflineRuns(b, alone, offline, changed, aloneCount))
        return false;
    const double aloneMedian = median(alone);
    if (!printCatalogueRead(b.database))
        return false;
    std::vector<double> ahead;
    double adoptStall = 0, readStall = 0;
    if (!timeReadAhead(b, ahead, adoptStall, readStall))
        return false;
    const double changedMedian = median(changed);
    report("offline run, catalogue read", "s", changedMedian, "matchFonts alone", aloneMedian,
           changedMedian / aloneMedian, "after a change notice");
    const double offlineMedian = median(offline);
    report("offline run to results", "s", offlineMedian, "matchFonts alone", aloneMedian,
           offlineMedian / aloneMedian, "target: under 20 % added");
    const double aheadMedian = median(ahead);
    report("run after the studio opened", "s", aheadMedian, "matchFonts alone", aloneMedian,
           aheadMedian / aloneMedian, "list read ahead");
    const double aheadStall = std::max(adoptStall, readStall);
    report("GUI stall, list read ahead", "ms", aheadStall, "frame at 60 Hz", 16.7, aheadStall / 16.7,
           "target under 50 ms");
    if (!json)
        std::printf("  taking the image %.1f ms, while the list is read %.1f ms\n", adoptStall, readStall);
    if (!json)
        std::printf("%-30s %10d      matchFonts gave %zu\n", "results", b.controller.totalResults(), aloneCount);
    if (!timeWithService(b, aloneMedian))
        return false;
    timeStalls(b);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int fontCount = 10000;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--fonts") && i + 1 < argc)
            fontCount = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--json"))
            json = true;
    }
    const std::string home = usePrivateHome();
    if (home.empty())
        return 1;
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);

    const auto files = debianFontFiles();
    if (files.empty()) {
        std::fprintf(stderr, "bench_matcher_run: no Debian fonts found (scripts/install-deps.sh)\n");
        return 1;
    }
    std::vector<Kernova::CachedFontEntry> entries;
    std::vector<Kernova::FontInfo> fonts;
    linkFonts(files, fs::path(home) / "fonts", fontCount, entries, fonts);
    Kernova::FontDatabase database(fs::path(home) / "data");
    database.setFingerprintFunction(Kernova::computeGlyphFingerprint);
    if (!database.initialize() || !database.putBatch(entries)) {
        std::fprintf(stderr, "bench_matcher_run: the catalogue could not be written\n");
        return 1;
    }
    Kernova::FontMatcherEngine engine(database);
    engine.buildFingerprintIndex(fonts, {}, {}, {});

    const QImage sample = drawSample();
    FontMatcherController controller(engine, database);
    controller.adoptSampleImage(sample, QStringLiteral("bench"), QString());
    controller.performSegmentation();
    controller.distributeWord(QStringLiteral("Hamburg"));
    Bench bench{database, engine, controller, fonts, sample, rounds, 0, {}, {}};
    QObject::connect(&controller, &FontMatcherController::matchFinished, [&](int) { ++bench.finished; });

    // The same inputs for matchFonts alone.
    bench.targets = Kernova::Matcher::buildMatchTargets(controller.glyphList());
    bench.options.maxResults = 50;
    bench.options.category = Kernova::Matcher::votesSerif(bench.targets) ? "serif" : "all";
    if (!json)
        std::printf("%d fonts (%zu files), %zu letters, %d rounds\n", fontCount, files.size(), bench.targets.size(),
                    rounds);

    if (!runCases(bench))
        return 1;
    controller.shutdown();
    database.close();
    std::error_code ec;
    fs::remove_all(home, ec);
    return 0;
}
