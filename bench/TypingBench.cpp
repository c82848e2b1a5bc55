// Search while typing in the real program on a display: the time from the
// last keystroke of a word to the frame whose first card shows the word's
// first family with its specimen, with and without a classification pass
// running.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench_typing [--runs N] [--program PATH] [--keep]
//                                                        [--key-delay MS] [--words a,b,c]
//
// First, untimed, a profile is made ready: the program starts on an empty
// profile, catalogues the installed fonts and runs its background passes
// (classification, then fingerprints) to their end. Then, in each run:
//   - without a pass: the program starts on a copy of that profile (nothing
//     left to classify or index), and the words are typed into the search
//     field once the start-up's background checks have found nothing to do;
//   - with a pass: the program starts on another copy, whose fonts all wait
//     for classification as fonts just added do, and the words are typed
//     once its classification pass over the whole library has begun; words
//     whose frame came after the pass had ended do not count.
// Both starts find the same catalogue and the same stored specimens.
// Each word: Ctrl+F (the field, its text selected), the word typed with
// xdotool (--key-delay between keys, default 80 ms: each key is its own
// query, longer apart than the field gathers a burst of keys), the last key
// sent alone; the time is taken when that
// xdotool call returns, the key sent. The program notes in its debug log
// what the first card shows, frame by frame, and when the model takes the
// query; the figures are read from those lines:
//   - key to frame: the last key to the frame showing the word's first family
//     with its specimen (target: median under 150 ms, slowest under 300 ms);
//   - of which: key to query (the search field's gathering of keys, 50 ms), the rest
//     from the query on (judged against the same target), query to rows (the
//     catalogue's load, from its own log line), rows to the first card drawn
//     without its specimen (model reset and cards), and to the specimen.
// Anchor, in the same run, word by word just before it is typed: the
// catalogue code alone answering the same question (the search names and
// the first page of rows, loadCatalogRows) over a copy of the program's
// catalogue, with the program's allocator setting; its first family is the
// family the card must show. Any word whose frame never comes ends the run
// with status 1 and no figures.
#include "bench/ProgramRun.h"
#include "bench/XWindows.h"
#include "catalog/filter/CatalogLoader.h"
#include "catalog/filter/FilterClause.h"
#include "catalog/filter/FolderAvailability.h"
#include "catalog/model/CatalogServices.h"
#include "db/FontDatabase.h"
#include "db/SqliteProcessSettings.h"
#include "fontfile/SampleTexts.h"
#include "platform/FreedMemory.h"

#include <QElapsedTimer>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>

using namespace KernovaBench;

namespace {

constexpr double kStartLimitMs = 120000;
constexpr double kReadyLimitMs = 900000;  // the background passes of the ready profile
constexpr double kFrameLimitMs = 10000;
constexpr int kSettleMs = 600;

const char* const kWords[] = {"dejavu", "liberation", "nimbus",    "roboto", "noto sans", "lato",  "lobster",
                              "cantarell", "carlito", "caladea", "stix",   "fira",      "droid", "comic",
                              "garamond", "inter",    "noto serif", "mono",  "p052",      "urw"};

// The program's log, read as it grows: whole lines only.
class LogFollower {
public:
    explicit LogFollower(fs::path file) : m_file(std::move(file)) {}

    // Reads what was added since the last call.
    void poll()
    {
        std::ifstream in(m_file, std::ios::binary);
        if (!in)
            return;
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        if (size <= m_offset)
            return;
        in.seekg(m_offset);
        std::string added(static_cast<size_t>(size - m_offset), '\0');
        in.read(added.data(), static_cast<std::streamsize>(added.size()));
        added.resize(static_cast<size_t>(in.gcount()));
        m_offset += static_cast<std::streamoff>(added.size());
        m_partial += added;
        size_t start = 0;
        for (size_t end; (end = m_partial.find('\n', start)) != std::string::npos; start = end + 1)
            if (auto line = parse(m_partial.substr(start, end - start)))
                m_lines.push_back(std::move(*line));
        m_partial.erase(0, start);
    }

    const std::vector<LogLine>& lines() const { return m_lines; }

    // The first line from `fromIndex` on holding `text`.
    std::optional<LogLine> find(const std::string& text, size_t fromIndex = 0) const
    {
        for (size_t i = fromIndex; i < m_lines.size(); ++i)
            if (m_lines[i].text.find(text) != std::string::npos)
                return m_lines[i];
        return std::nullopt;
    }

private:
    // "[YYYY-MM-DD HH:MM:SS.mmm] [LEVEL] text", local time; the text alone
    // is kept.
    static std::optional<LogLine> parse(const std::string& line)
    {
        std::tm tm{};
        int ms = 0;
        if (line.size() < 26 || line[0] != '['
            || std::sscanf(line.c_str(), "[%d-%d-%d %d:%d:%d.%d]", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                           &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &ms)
                   != 7)
            return std::nullopt;
        tm.tm_year -= 1900;
        tm.tm_mon -= 1;
        tm.tm_isdst = -1;
        std::string text = line.substr(26);
        if (const auto level = text.find("] "); text.rfind('[', 0) == 0 && level != std::string::npos)
            text.erase(0, level + 2);
        return LogLine{static_cast<double>(std::mktime(&tm)) * 1000.0 + ms, std::move(text)};
    }

    fs::path m_file;
    std::streamoff m_offset = 0;
    std::string m_partial;
    std::vector<LogLine> m_lines;
};




// Waits until `done()` holds, polling the log; false after `limitMs` or
// when the program has ended.
template <class Done>
bool waitFor(LogFollower& log, Child& child, double limitMs, Done done, int pollMs = 50)
{
    const double start = epochMs();
    for (;;) {
        log.poll();
        if (done())
            return true;
        if (epochMs() - start > limitMs || !child.running())
            return false;
        sleepMs(pollMs);
    }
}

std::vector<std::string> programEnvironment(const PrivateProfile& profile)
{
    return profile.environment({"QT_QPA_PLATFORM=xcb", "KERNOVA_DEBUG=1", "KERNOVA_HOST_CONTROL_PORTS=off"});
}

const char* const kClassificationStarted = "FontClassificationWorker: Starting Visual AI CNN classification";
const char* const kClassificationEnded = "FontClassificationWorker: Finished processing";
const char* const kFingerprintsStartedFor = "visual fingerprint indexing started for ";
const char* const kFingerprintsFinished = "Background indexing cycle finished (";
const char* const kNothingToClassify = "All fonts are already classified";
const char* const kFingerprintsStarted = "visual fingerprint indexing started";
const char* const kCardShown = "Main: first card shows ";

constexpr const char* kCopyInto = "VACUUM INTO ?";

// The copy of a profile's catalogue the anchor reads, taken with SQLite's
// VACUUM INTO while the program may write it. False on any failure (said).
bool copyCatalogue(const fs::path& dataHome, const fs::path& target)
{
    const fs::path source = dataHome / "Kernova" / "ViroRizoduz" / "font_cache.db";
    fs::create_directories(target);
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(source.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    sqlite3_stmt* statement = nullptr;
    const std::string into = (target / "font_cache.db").string();
    ok = ok && sqlite3_busy_timeout(db, 10000) == SQLITE_OK
         && sqlite3_prepare_v2(db, kCopyInto, -1, &statement, nullptr) == SQLITE_OK
         && sqlite3_bind_text(statement, 1, into.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK
         && sqlite3_step(statement) == SQLITE_DONE;
    if (!ok)
        std::fprintf(stderr, "could not copy the catalogue %s: %s\n", source.c_str(),
                     db ? sqlite3_errmsg(db) : "not opened");
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ok;
}

// The catalogue code alone over a copy of the program's catalogue: the
// library view's question for a search text.
class Anchor {
public:
    explicit Anchor(const fs::path& folder) : m_db(folder)
    {
        m_services.database = &m_db;
        m_services.activeFontPaths = [] { return std::vector<std::string>(); };
        m_services.favoritePaths = [] { return std::vector<std::string>(); };
        m_services.runTask = [](std::function<void()> task) { task(); };
        FilterClauseInputs in;
        in.categoryFilter = QStringLiteral("All");
        m_where = buildFilterCondition(in, currentMountPoints());
    }

    bool open()
    {
        if (!m_db.initialize())
            return false;
        // As the program's load prepares them: the search names are held
        // before the first keystroke.
        m_db.prepareSearchIndex(m_where);
        return true;
    }

    struct Answer {
        double ms = 0;
        std::string firstFamily;
        int families = 0;
    };

    Answer ask(const std::string& word)
    {
        CatalogQuery query;
        query.searchText = QString::fromStdString(word).trimmed();
        query.where = m_where;
        query.previewText = QString::fromUtf8(Kernova::kDefaultSampleText.data(),
                                              static_cast<qsizetype>(Kernova::kDefaultSampleText.size()));
        QElapsedTimer clock;
        clock.start();
        const InitialLoadResult result = loadCatalogRows(m_services, query, [] { return true; });
        Answer answer;
        answer.ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        answer.families = static_cast<int>(result.items.size());
        if (!result.items.isEmpty())
            answer.firstFamily = result.items.first().family.toStdString();
        return answer;
    }

private:
    Kernova::FontDatabase m_db;
    CatalogServices m_services;
    Kernova::SqlCondition m_where;
};

struct Word {
    std::string text;
    std::string family;
    bool counted = false;  // with a pass: the frame came while it ran
    double keyToFrame = -1, keyToQuery = -1, queryToRows = -1, rowsToCard = -1, cardToSpecimen = -1;
    double loaderMs = -1;  // the program's own load time for the query, from its log line
    double anchorMs = -1;
};

double percentile(std::vector<double> v, double p)
{
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

double median(const std::vector<double>& v)
{
    return percentile(v, 0.5);
}

double slowest(const std::vector<double>& v)
{
    return percentile(v, 1.0);
}

double numberAfter(const std::string& text, const std::string& marker)
{
    const auto at = text.find(marker);
    return at == std::string::npos ? -1 : std::atof(text.c_str() + at + marker.size());
}

std::string lastCardLine(const LogFollower& log)
{
    for (auto it = log.lines().rbegin(); it != log.lines().rend(); ++it)
        if (it->text.find("Main: first card") != std::string::npos)
            return it->text;
    return {};
}

// Types one word and reads its times from the log; false when its frame
// never came (said on standard error).
bool typeWord(LogFollower& log, Child& child, Word& word, int keyDelayMs)
{
    log.poll();
    const size_t from = log.lines().size();
    const std::string head = word.text.substr(0, word.text.size() - 1);
    const std::string last = word.text.substr(word.text.size() - 1);
    bool sent = xdotool("key --clearmodifiers ctrl+f");
    if (!head.empty())
        sent = sent && xdotool("type --clearmodifiers --delay " + std::to_string(keyDelayMs) + " " + shellQuote(head));
    sent = sent && xdotool("type --clearmodifiers --delay 1 " + shellQuote(last));
    const double key = epochMs();
    if (!sent) {
        std::fprintf(stderr, "xdotool failed while typing \"%s\"\n", word.text.c_str());
        return false;
    }
    // The word's own query (the first one taken after its last key), the
    // rows of its load, then the first frame after them that shows the
    // family with its specimen: a frame of a shorter word's rows that shows
    // the same family does not count.
    const std::string wanted = kCardShown + word.family + " with its specimen.";
    std::optional<LogLine> query;
    std::optional<LogLine> rows;
    std::optional<LogLine> frame;
    const auto locate = [&] {
        query.reset();
        rows.reset();
        frame.reset();
        const std::vector<LogLine>& lines = log.lines();
        size_t i = from;
        for (; i < lines.size() && !query; ++i)
            if (lines[i].text == "Main: search query set." && lines[i].atMs >= std::floor(key))
                query = lines[i];
        for (; i < lines.size() && !rows; ++i)
            if (lines[i].text.find("[Catalog] Compact Index loaded") != std::string::npos)
                rows = lines[i];
        for (; i < lines.size() && !frame; ++i)
            if (lines[i].text == wanted)
                frame = lines[i];
        return frame.has_value();
    };
    const bool came = waitFor(log, child, kFrameLimitMs, locate, 5);
    if (!came) {
        std::fprintf(stderr, "typing \"%s\": no frame showed %s with its specimen within %.0f ms (last: %s)\n",
                     word.text.c_str(), word.family.c_str(), kFrameLimitMs, lastCardLine(log).c_str());
        return false;
    }
    // The log's times are whole milliseconds.
    word.keyToFrame = std::max(0.0, frame->atMs - key);
    // The card without its specimen, drawn after the rows and before the frame.
    std::optional<LogLine> card;
    for (size_t i = from; i < log.lines().size() && !card; ++i)
        if (log.lines()[i].atMs >= rows->atMs && log.lines()[i].text == kCardShown + word.family + " without its specimen.")
            card = log.lines()[i];
    if (query)
        word.keyToQuery = std::max(0.0, query->atMs - key);
    if (query && rows) {
        word.queryToRows = rows->atMs - query->atMs;
        word.loaderMs = numberAfter(rows->text, ") in ");
    }
    if (rows && card && card->atMs <= frame->atMs) {
        word.rowsToCard = card->atMs - rows->atMs;
        word.cardToSpecimen = frame->atMs - card->atMs;
    } else if (rows) {
        word.rowsToCard = frame->atMs - rows->atMs;  // card and specimen in the same frame
        word.cardToSpecimen = 0;
    }
    sleepMs(kSettleMs);
    return true;
}

struct Phase {
    std::vector<Word> words;
    std::vector<std::string> lines;  // one per word, as printed
    int typed = 0;
    bool ok = false;
};

// Fills in the words' first families from the anchor; false when two words
// in a row (or the first and the unsearched view) share one.
bool planWords(Anchor& anchor, std::vector<Word>& words, const std::string& shownBefore)
{
    std::string previous = shownBefore;
    for (Word& w : words) {
        w.family = anchor.ask(w.text).firstFamily;
        if (w.family.empty()) {
            std::fprintf(stderr, "\"%s\" finds no family in the catalogue\n", w.text.c_str());
            return false;
        }
        if (w.family == previous) {
            std::fprintf(stderr, "\"%s\" shows %s first, as the step before it: choose other words\n",
                         w.text.c_str(), w.family.c_str());
            return false;
        }
        previous = w.family;
    }
    return true;
}

// The family the first card shows now with its specimen, from the log.
std::string shownFamily(const LogFollower& log)
{
    const std::string line = lastCardLine(log);
    const std::string tail = " with its specimen.";
    if (line.rfind(kCardShown, 0) != 0 || line.size() < tail.size()
        || line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
        return {};
    return line.substr(std::strlen(kCardShown), line.size() - std::strlen(kCardShown) - tail.size());
}

// Starts the program in `profile`, waits until it shows its first card with
// a specimen and `ready` holds, and types the words.
template <class Ready>
Phase typeWords(const std::string& program, PrivateProfile& profile, const std::vector<std::string>& texts,
                int keyDelayMs, bool duringPass, Ready ready, const char* name)
{
    Phase phase;
    for (const auto& t : texts) {
        Word w;
        w.text = t;
        phase.words.push_back(std::move(w));
    }
    const fs::path logFile = profile.state() / "Kernova" / "debug.log";
    Child child({program}, programEnvironment(profile), profile.root() / "output.txt");
    LogFollower log(logFile);
    const bool up = waitFor(log, child, kStartLimitMs, [&] {
        return log.find("Main application window presented") && !shownFamily(log).empty() && ready(log);
    });
    if (!up) {
        std::fprintf(stderr, "%s: the program did not come up ready (log: %s)\n", name, logFile.c_str());
        profile.keep();
        return phase;
    }
    const auto window = largestWindowOf(child.pid());
    if (!window) {
        std::fprintf(stderr, "%s: no window of the program found\n", name);
        return phase;
    }
    // The pointer over the grid: the keys go to the window under it.
    xdotool("mousemove --sync " + std::to_string(window->x + window->width * 3 / 5) + " "
            + std::to_string(window->y + window->height / 2));

    Anchor anchor(profile.root() / "anchor");
    if (!copyCatalogue(profile.data(), profile.root() / "anchor") || !anchor.open()) {
        std::fprintf(stderr, "%s: the anchor could not open the catalogue's copy\n", name);
        return phase;
    }
    if (!planWords(anchor, phase.words, shownFamily(log)))
        return phase;

    for (Word& w : phase.words) {
        w.anchorMs = anchor.ask(w.text).ms;
        if (!typeWord(log, child, w, keyDelayMs)) {
            profile.keep();
            return phase;
        }
        ++phase.typed;
        const auto ended = log.find(kClassificationEnded);
        w.counted = !duringPass || !ended;
        char line[320];
        std::snprintf(line, sizeof line,
                      "  %-8s %-12s %-34s key to frame %6.0f ms  (query %4.0f, rows %4.0f [load %4.0f], card %4.0f, "
                      "specimen %4.0f)  anchor %6.2f ms%s\n",
                      name, ("\"" + w.text + "\"").c_str(), w.family.c_str(), w.keyToFrame, w.keyToQuery,
                      w.queryToRows, w.loaderMs, w.rowsToCard, w.cardToSpecimen, w.anchorMs,
                      w.counted ? "" : "  (the pass had ended: not counted)");
        // Progress now; the figures go out once every word of every run
        // has had its frame.
        std::fputs(line, stderr);
        phase.lines.push_back(line);
    }
    if (duringPass && !log.find(kClassificationStarted)) {
        std::fprintf(stderr, "%s: no classification pass ran\n", name);
        return phase;
    }
    if (!duringPass && (log.find(kClassificationStarted) || log.find(kFingerprintsStarted))) {
        std::fprintf(stderr, "%s: a background pass ran while the words were typed\n", name);
        return phase;
    }
    phase.ok = true;
    return phase;
}

// An empty profile made ready: the installed fonts catalogued, classified
// and indexed by the program itself, which is then ended. False on failure.
bool makeReadyProfile(const std::string& program, PrivateProfile& profile)
{
    writeConnectorPort(profile);
    Child child({program}, programEnvironment(profile), profile.root() / "output.txt");
    LogFollower log(profile.state() / "Kernova" / "debug.log");
    // Fingerprints are indexed while the desktop is idle; an indexing run
    // paused by the idle check ends early and a later one goes on. Done once
    // a run has processed every font it started with.
    const auto everyFontIndexed = [&] {
        double started = -1;
        for (const LogLine& l : log.lines()) {
            if (const double n = numberAfter(l.text, kFingerprintsStartedFor); n >= 0)
                started = n;
            else if (const double m = numberAfter(l.text, kFingerprintsFinished); m >= 0 && started > 0 && m >= started)
                return true;
        }
        return false;
    };
    const bool done = waitFor(
        log, child, kReadyLimitMs, [&] { return log.find(kClassificationEnded).has_value() && everyFontIndexed(); },
        500);
    child.stop();
    if (!done)
        std::fprintf(stderr, "the ready profile's background passes did not end (log in %s)\n",
                     profile.root().c_str());
    return done;
}

void copyHome(const PrivateProfile& from, const PrivateProfile& to)
{
    fs::copy(from.home(), to.home(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The logs of the start that made it stay behind; the port is the copy's own.
    writeConnectorPort(to);
}

constexpr const char* kClearClasses = "UPDATE fonts SET classification = -1, category_source = 0";

// Makes every font of the profile's catalogue wait for classification, as
// fonts just added do: the program's start then runs a classification pass
// over the whole library. False on failure (said).
bool clearClasses(const PrivateProfile& profile)
{
    const fs::path file = profile.data() / "Kernova" / "ViroRizoduz" / "font_cache.db";
    sqlite3* db = nullptr;
    char* error = nullptr;
    const bool ok = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                    && sqlite3_exec(db, kClearClasses, nullptr, nullptr, &error) == SQLITE_OK
                    && sqlite3_changes(db) > 0;
    if (!ok)
        std::fprintf(stderr, "could not clear the classes in %s: %s\n", file.c_str(),
                     error ? error : db ? sqlite3_errmsg(db) : "not opened");
    sqlite3_free(error);
    sqlite3_close(db);
    return ok;
}

struct Summary {
    std::vector<double> frame, query, afterQuery, rows, load, card, specimen, anchor;
    int words = 0, excluded = 0;

    void add(const Phase& phase)
    {
        for (const Word& w : phase.words) {
            if (!w.counted) {
                ++excluded;
                continue;
            }
            ++words;
            frame.push_back(w.keyToFrame);
            query.push_back(w.keyToQuery);
            afterQuery.push_back(w.keyToQuery >= 0 ? w.keyToFrame - w.keyToQuery : -1);
            rows.push_back(w.queryToRows);
            load.push_back(w.loaderMs);
            card.push_back(w.rowsToCard);
            specimen.push_back(w.cardToSpecimen);
            anchor.push_back(w.anchorMs);
        }
    }

    void print(const char* name) const
    {
        std::printf("\n%s: %d words", name, words);
        if (excluded > 0)
            std::printf(" (%d more typed after the pass had ended, not counted)", excluded);
        std::printf("\n");
        const auto row = [](const char* what, const std::vector<double>& v) {
            std::printf("  %-52s median %7.1f ms  slowest %7.1f ms\n", what, median(v), slowest(v));
            std::fflush(stdout);
        };
        row("last key to the first family with its specimen", frame);
        row("  last key to the query taken (the field's gathering)", query);
        row("  query taken to the frame (all but the gathering)", afterQuery);
        row("  query to the rows loaded", rows);
        row("  (the catalogue's own load time, from its log)", load);
        row("  rows loaded to the first card drawn", card);
        row("  first card to its specimen drawn", specimen);
        row("anchor: catalogue search + first-page rows alone", anchor);
        const double m = median(frame), a = median(anchor);
        if (m >= 0 && a > 0)
            std::printf("  ratio key to frame / anchor (medians): %.1f\n", m / a);
        const auto judged = [](const char* what, const std::vector<double>& v) {
            const double med = median(v), top = slowest(v);
            std::printf("  target, %s: median under 150 ms (%s), slowest under 300 ms (%s)\n", what,
                        med >= 0 && med < 150 ? "met" : "missed", top >= 0 && top < 300 ? "met" : "missed");
        };
        judged("from the last key", frame);
        judged("from the query taken", afterQuery);
        std::fflush(stdout);
    }
};

std::vector<std::string> splitWords(const std::string& list)
{
    std::vector<std::string> words;
    std::stringstream in(list);
    std::string w;
    while (std::getline(in, w, ','))
        if (!w.empty())
            words.push_back(w);
    return words;
}

}  // namespace

int main(int argc, char** argv)
{
    Kernova::stopCountingSqliteMemory();  // the program's own SQLite setting, before any database
    int runs = 1;
    int keyDelayMs = 80;
    bool keep = false;
    std::string program = defaultProgram(argv[0]);
    std::vector<std::string> words(std::begin(kWords), std::end(kWords));
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--program" && i + 1 < argc)
            program = argv[++i];
        else if (arg == "--key-delay" && i + 1 < argc)
            keyDelayMs = std::clamp(std::atoi(argv[++i]), 1, 200);
        else if (arg == "--words" && i + 1 < argc)
            words = splitWords(argv[++i]);
        else if (arg == "--keep")
            keep = true;
        else {
            std::cerr << "usage: bench_typing [--runs N] [--program PATH] [--keep] [--key-delay MS] [--words a,b,c]\n";
            return 2;
        }
    }
    if (!canStartProgram("bench_typing", program) || words.empty())
        return 2;
    // The anchor's own logs and settings stay in a home of its own.
    PrivateProfile own("typing-bench");
    for (const auto& e : own.environment()) {
        const auto eq = e.find('=');
        const std::string key = e.substr(0, eq);
        if (key == "HOME" || key.rfind("XDG_", 0) == 0)
            ::setenv(key.c_str(), e.c_str() + eq + 1, 1);
    }
    Kernova::Platform::returnLargeBlocksWhenFreed();  // the program's own allocator setting

    std::printf("load average before: %s\n", loadAverage().c_str());
    std::fflush(stdout);
    PrivateProfile ready("typing-ready");
    if (keep)
        ready.keep();
    const double readyStart = epochMs();
    if (!makeReadyProfile(program, ready))
        return 1;
    std::printf("ready profile: catalogued, classified and indexed by the program in %.0f s (untimed)\n",
                (epochMs() - readyStart) / 1000.0);
    std::fflush(stdout);

    Summary idle, busy;
    std::vector<std::string> lines;
    for (int run = 1; run <= runs; ++run) {
        char heading[96];
        std::snprintf(heading, sizeof heading, "run %d of %d, load average %s\n", run, runs, loadAverage().c_str());
        std::fputs(heading, stderr);
        lines.push_back(heading);
        {
            PrivateProfile profile("typing-idle");
            if (keep)
                profile.keep();
            copyHome(ready, profile);
            const Phase phase = typeWords(
                program, profile, words, keyDelayMs, false,
                [](const LogFollower& log) { return log.find(kNothingToClassify).has_value(); }, "no pass");
            if (!phase.ok)
                return 1;
            idle.add(phase);
            lines.insert(lines.end(), phase.lines.begin(), phase.lines.end());
        }
        {
            PrivateProfile profile("typing-pass");
            if (keep)
                profile.keep();
            copyHome(ready, profile);
            if (!clearClasses(profile))
                return 1;
            const Phase phase = typeWords(
                program, profile, words, keyDelayMs, true,
                [](const LogFollower& log) { return log.find(kClassificationStarted).has_value(); }, "pass");
            if (!phase.ok)
                return 1;
            busy.add(phase);
            lines.insert(lines.end(), phase.lines.begin(), phase.lines.end());
        }
    }
    if (busy.words == 0) {
        std::fprintf(stderr, "every word came after the classification pass had ended: no figures with a pass\n");
        return 1;
    }
    for (const std::string& line : lines) {
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
    }
    idle.print("Without a pass");
    busy.print("With a classification pass running");
    std::printf("load average after: %s\n", loadAverage().c_str());
    return 0;
}
