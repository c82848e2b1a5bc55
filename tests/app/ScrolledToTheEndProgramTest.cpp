// The real program on a display, started on a fresh profile over the
// machine's fonts, each of its views scrolled to the end of the grid: the
// library, Google "lobster" (every Google host a loopback server), Active
// Fonts after Google, Recently Used, a folder of two Lato files, and Script
// over fonts not classified yet. Every card bound at the end has a name,
// shows its own file's format and belongs to the view: no nameless
// "REGULAR · TTF · COMMERCIAL" card, no family of the view shown before.
// The views are read from a copy of the source views (--live) with a small
// harness added to the main window; the ends are photographed in both
// themes (kept in the build folder for the reader). QML warnings fail the
// run.
#include "tests/app/ProgramHarness.h"
#include "tests/app/ProgramScreens.h"
#include "tests/google/LoopbackServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <deque>
#include <functional>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using namespace Kernova::Test;

namespace {

constexpr const char* kPresented = "Main application window presented to user smoothly.";

// Added at the end of the main window: runs the commands the test appends
// to @COMMANDS@, one a line, and logs "HARNESS <n> <answer>" for each.
const char* const kHarness = R"QML(
    Item {
        id: harness
@BASICS@
        function grid() {
            return findIn(rootWindow.contentItem, "fontGrid")
        }
        function cardOf(cell) {
            for (var i = 0; i < cell.children.length; ++i) {
                if (cell.children[i].hasOwnProperty("fontIndex"))
                    return cell.children[i]
            }
            return null
        }
        // The cards bound to the grid's rows now (on the screen or in its
        // cache buffer; a pooled delegate is bound to none), in row order.
        function cards() {
            var g = grid()
            var out = []
            for (var i = 0; g && i < g.count; ++i) {
                var cell = g.itemAtIndex(i)
                var card = cell && shown(cell) ? cardOf(cell) : null
                if (!card)
                    continue
                var name = findIn(card, "familyNameText")
                out.push({ row: cell.index, family: card.familyName, shown: name ? name.text : "",
                           styles: card.styleCount, format: card.effectiveFormat, google: card.isGoogle,
                           active: card.isActivated, path: card.fontFilePath, licence: card.licenseCategory,
                           onScreen: cell.y + cell.height > g.contentY && cell.y < g.contentY + g.height })
            }
            return JSON.stringify(out)
        }
        function rest(words) {
            return words.slice(1).join(" ")
        }
        function run(words) {
            var g = grid()
            switch (words[0]) {
            case "ready":
                return "ready"
            case "theme":
                Theme.setPreset(words[1])
                return Theme.isDark ? "dark" : "light"
            case "size":
                rootWindow.x = 0
                rootWindow.y = 0
                rootWindow.width = Number(words[1])
                rootWindow.height = Number(words[2])
                return rootWindow.width + "x" + rootWindow.height
            case "state":
                return (App.catalogModel.isLoading || App.catalogModel.isIngesting || App.catalogModel.isLoadingGoogleCatalog
                        ? "busy" : "idle") + " " + App.catalogModel.rowCount() + " " + (g ? g.count : -1)
            case "watch":
                App.catalogModel.addWatchedFolder(rest(words))
                return "asked"
            case "activateFolder":
                App.catalogModel.activateFolder(rest(words), true)
                return "asked"
            case "counts":
                return App.catalogModel.activeCount + " " + App.catalogModel.recentCount
            case "unclassified":
                return String(App.catalogModel.unclassifiedCount)
            case "sendShown": {
                // Every shown family sent to a design application, as its
                // card's menu does: each counts as used.
                var n = App.catalogModel.rowCount()
                for (var r = 0; r < n; ++r)
                    App.catalogModel.syncWithFigma(r)
                return String(n)
            }
            case "view":
                App.catalogModel.filterMode = Number(words[1])
                return String(App.catalogModel.filterMode)
            case "folder":
                App.catalogModel.activeFolderPath = rest(words)
                return "folder:" + App.catalogModel.activeFolderPath
            case "search":
                App.catalogModel.searchQuery = rest(words)
                return "search:" + App.catalogModel.searchQuery
            case "class":
                App.catalogModel.filterClassification = Number(words[1])
                return String(App.catalogModel.filterClassification)
            case "end":
                if (!g)
                    return "missing"
                g.positionViewAtEnd()
                return String(Math.round(g.contentY))
            case "cards":
                return cards()
            }
            return "unknown " + words[0]
        }
    }
)QML";

// One card as the harness reads it.
struct Card {
    int row = -1;
    std::string family;
    std::string shown;
    int styles = 0;
    std::string format;
    bool google = false;
    bool active = false;
    std::string path;
    std::string licence;
    bool onScreen = false;
};

std::vector<Card> parseCards(const std::string& json)
{
    std::vector<Card> cards;
    const QJsonArray list = QJsonDocument::fromJson(QByteArray::fromStdString(json)).array();
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        Card c;
        c.row = o.value("row").toInt(-1);
        c.family = o.value("family").toString().toStdString();
        c.shown = o.value("shown").toString().toStdString();
        c.styles = o.value("styles").toInt();
        c.format = o.value("format").toString().toStdString();
        c.google = o.value("google").toBool();
        c.active = o.value("active").toBool();
        c.path = o.value("path").toString().toStdString();
        c.licence = o.value("licence").toString().toStdString();
        c.onScreen = o.value("onScreen").toBool();
        cards.push_back(std::move(c));
    }
    return cards;
}

std::string describe(const std::vector<Card>& cards)
{
    std::string out;
    for (const Card& c : cards)
        out += "\n  row " + std::to_string(c.row) + " \"" + c.family + "\" shown \"" + c.shown + "\" "
               + std::to_string(c.styles) + " styles " + c.format + " " + c.licence + (c.google ? " google" : "")
               + (c.active ? " active" : "") + " " + c.path;
    return out;
}

std::string lower(std::string s)
{
    for (char& ch : s)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// The family the catalogue stores for `path` ("" when it has none).
std::string storedFamily(const std::string& path)
{
    const std::string file = (catalogueFolder() / "font_cache.db").string();
    sqlite3* db = nullptr;
    std::string family;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT family_name FROM fonts WHERE file_path = ?1;", -1, &s, nullptr)
            == SQLITE_OK) {
            sqlite3_bind_text(s, 1, path.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
                family = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return family;
}

// The program's settings, pointing every Google base at `server`.
void pointProgramAt(const LoopbackServer& server)
{
    QSettings settings(programSettingsFile(), QSettings::IniFormat);
    settings.setValue("General/EnableGoogleFonts", true);
    settings.setValue("Google/MetadataBaseUrl", server.base() + "/meta");
    settings.setValue("Google/RawBaseUrl", server.base() + "/raw");
    settings.setValue("Google/CdnBaseUrl", server.base() + "/cdn");
    settings.setValue("Google/CssBaseUrl", server.base() + "/css");
    settings.setValue("Google/StaticBaseUrl", server.base() + "/static");
    settings.sync();
}

// A view as a user reaches it, and what each of its cards must be.
struct View {
    const char* name;
    std::vector<std::string> commands;
    // At least this many cards end the view.
    size_t atLeast;
    std::function<void(const Card&)> belongs;
};

class ScrolledToTheEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display";
        const fs::path lato = "/usr/share/fonts/truetype/lato";
        ASSERT_TRUE(fs::exists(lato / "Lato-Regular.ttf")) << "the test command installs fonts-lato";
        setenv("QML_XHR_ALLOW_FILE_READ", "1", 1);
        // Every family's micro subset is the same committed font.
        Route css;
        css.body = "@font-face { src: url(http://127.0.0.1:{PORT}/static/s/subset.ttf) format('truetype'); }";
        m_server.route("/css/css2", css);
        Route subset;
        subset.body = validFontBytes();
        m_server.route("/static/s/subset.ttf", subset);
        pointProgramAt(m_server);

        m_inst = std::make_unique<Installation>();
        // Two of Lato's files in a folder of their own, and a folder of the
        // user's own fonts to activate.
        m_lato = m_inst->dir() / "Two Lato";
        m_mine = m_inst->dir() / "My Fonts";
        fs::create_directories(m_lato);
        fs::create_directories(m_mine);
        for (const char* file : {"Lato-Regular.ttf", "Lato-Bold.ttf"})
            fs::copy_file(lato / file, m_lato / file);
        for (const char* file : {"DejaVuSans.ttf", "DejaVuSansMono-Bold.ttf", "Cantarell-Regular.otf"})
            fs::copy_file(fixturePath(std::string("fonts/") + file), m_mine / file);

        ASSERT_TRUE(copyViews(m_inst->dir() / "QML", m_inst->dir() / "commands.txt", kHarness));
        m_program = m_inst->start({"--live"}, "xcb");
        ASSERT_TRUE(m_inst->waitForLog(kPresented, 0)) << m_inst->log();
        m_harness = std::make_unique<Harness>(*m_inst, m_inst->dir() / "commands.txt");
        ASSERT_EQ(m_harness->ask("ready"), "ready") << m_inst->log();
        ASSERT_EQ(m_harness->ask("size 1600 1000"), "1600x1000");
    }
    void TearDown() override
    {
        if (!m_program)
            return;
        quitAndExpectCleanExit(*m_program);
        expectCleanLog(m_inst->log());
    }

    // Every QML warning fails the run; each is named with the log lines
    // before it, which say what the program was doing.
    static void expectCleanLog(const std::string& log)
    {
        std::istringstream lines(log);
        std::string line;
        std::deque<std::string> before;
        while (std::getline(lines, line)) {
            if (line.find("[QML WARN]") != std::string::npos || line.find("[QML CRITICAL]") != std::string::npos) {
                std::string context;
                for (const std::string& b : before)
                    context += b + "\n";
                ADD_FAILURE() << line << "\nafter:\n" << context;
            }
            before.push_back(line);
            if (before.size() > 6)
                before.pop_front();
        }
    }

    // The grid once it has settled: nothing loading, as many cards as rows,
    // the same answer three times in a row (stubs the view's filters refuse
    // leave it a moment after it loads); "" when it never settles.
    std::string settled(size_t atLeast)
    {
        std::string last;
        int same = 0;
        const std::string state = m_harness->askUntilAccepted("state", [&](const std::string& a) {
            const QStringList w = QString::fromStdString(a).split(QLatin1Char(' '));
            same = a == last ? same + 1 : 0;
            last = a;
            return same >= 2 && w.size() == 3 && w[0] == QLatin1String("idle") && w[1] == w[2]
                   && w[1].toInt() >= int(atLeast);
        });
        return state;
    }

    // The cards bound once two readings in a row agree (none for a view
    // with no rows).
    std::vector<Card> boundCards(bool none)
    {
        std::string last;
        const std::string json = m_harness->askUntilAccepted("cards", [&](const std::string& a) {
            const bool still = a == last && (a == "[]") == none;
            last = a;
            return still;
        });
        return parseCards(json);
    }

    LoopbackServer m_server;  // nothing leaves the machine
    std::unique_ptr<Installation> m_inst;
    std::unique_ptr<QProcess> m_program;
    std::unique_ptr<Harness> m_harness;
    fs::path m_lato;
    fs::path m_mine;
};

// What every card of a local view shows: its file is in the catalogue under
// the card's family, and its format is the file's.
void expectLocalCard(const Card& c)
{
    EXPECT_FALSE(c.google) << "a Google family in a local view";
    ASSERT_FALSE(c.path.empty()) << "a card with no file";
    EXPECT_EQ(storedFamily(c.path), c.family) << c.path;
    const std::string path = lower(c.path);
    if (c.format != "VAR" && c.format != "COLOR" && c.format != "SVG") {
        const std::string ending = path.size() > 4 ? path.substr(path.size() - 4) : std::string();
        if (ending == ".ttf" || ending == ".otf") {
            EXPECT_EQ(c.format, ending == ".ttf" ? "TTF" : "OTF") << c.path;
        }
    }
}

TEST_F(ScrolledToTheEnd, EveryCardAtTheEndOfEachViewIsNamedAndBelongsToIt)
{
    Harness& h = *m_harness;
    // The library of the fresh profile: the machine's fonts, scanned at start.
    ASSERT_NE(settled(20), "") << "the first scan fills the library";
    // The user's folders join the library; the user's own fonts are
    // activated (their families' system files stay as they are) and sent to
    // a design application, so they are the recently used ones.
    ASSERT_EQ(h.ask("watch " + m_lato.string()), "asked");
    ASSERT_EQ(h.ask("watch " + m_mine.string()), "asked");
    ASSERT_TRUE(m_inst->waitUntil([&] { return storedFamily((m_mine / "Cantarell-Regular.otf").string()) != ""
                                                && storedFamily((m_lato / "Lato-Bold.ttf").string()) != ""; },
                                  "both folders in the catalogue", {catalogueFolder()}));
    // The folder of the user's fonts opened, and activated from there.
    ASSERT_EQ(h.ask("folder " + m_mine.string()), "folder:" + m_mine.string());
    ASSERT_NE(settled(3), "") << "the folder's three families";
    ASSERT_EQ(h.ask("activateFolder " + m_mine.string()), "asked");
    const auto counted = [](int active, int recent) {
        return [=](const std::string& a) {
            const QStringList w = QString::fromStdString(a).split(QLatin1Char(' '));
            return w.size() == 2 && w[0].toInt() >= active && w[1].toInt() >= recent;
        };
    };
    ASSERT_TRUE(counted(2, 0)(h.askUntilAccepted("counts", counted(2, 0)))) << "the user's families are active";
    ASSERT_EQ(h.ask("view 1"), "1");
    ASSERT_NE(settled(2), "");
    const int sent = std::stoi("0" + h.ask("sendShown"));
    ASSERT_GE(sent, 2);
    ASSERT_TRUE(counted(sent, sent)(h.askUntilAccepted("counts", counted(sent, sent)))) << "each counts as used";
    ASSERT_EQ(h.ask("view 0"), "0");

    const std::set<std::string> mine = {"Cantarell", "DejaVu Sans", "DejaVu Sans Mono"};
    const std::string lato = m_lato.string();
    const View views[] = {
        {"the library", {"view 0"}, 20, [](const Card& c) { expectLocalCard(c); }},
        // While the first classification pass has most fonts still to do.
        {"Script, over fonts not classified yet", {"view 0", "class 3"}, 0,
         [](const Card& c) { expectLocalCard(c); }},
        {"Google, lobster", {"view 3", "search lobster"}, 2,
         [](const Card& c) {
             EXPECT_TRUE(c.google) << "a local row in the Google view";
             EXPECT_NE(lower(c.family).find("lobster"), std::string::npos) << "not a Lobster family";
         }},
        {"Active Fonts after Google", {"search ", "view 1"}, 2,
         [&](const Card& c) {
             expectLocalCard(c);
             EXPECT_TRUE(c.active);
             EXPECT_TRUE(mine.count(c.family)) << "not one of the activated families";
         }},
        {"Recently Used", {"view 10"}, 2,
         [&](const Card& c) {
             expectLocalCard(c);
             EXPECT_TRUE(mine.count(c.family)) << "not one of the used families";
         }},
        {"the folder of two Lato files", {"view 0", "folder " + lato}, 1,
         [&](const Card& c) {
             expectLocalCard(c);
             EXPECT_EQ(c.family, "Lato");
             EXPECT_EQ(c.styles, 2) << "the folder holds two of Lato's styles";
             EXPECT_EQ(c.path.rfind(lato, 0), 0u) << "a file outside the folder";
         }},
    };
    bool first = true;
    for (const char* theme : {"light", "dark"}) {
        ASSERT_EQ(h.ask(std::string("theme ") + theme), theme);
        for (const View& view : views) {
            SCOPED_TRACE(std::string(view.name) + ", " + theme);
            for (const std::string& command : view.commands)
                ASSERT_NE(h.ask(command), "") << command;
            const std::string state = settled(view.atLeast);
            ASSERT_NE(state, "") << "the view never settled";
            if (first && std::string(view.name).rfind("Script", 0) == 0) {
                EXPECT_GT(std::stoi(h.ask("unclassified")), 100) << "the fonts are still to be classified";
            }
            ASSERT_NE(h.ask("end"), "missing");
            const int rows = QString::fromStdString(state).split(QLatin1Char(' '))[1].toInt();
            const std::vector<Card> cards = boundCards(rows == 0);
            if (rows == 0) {
                EXPECT_TRUE(cards.empty()) << "cards in a view with no rows" << describe(cards);
            } else {
                ASSERT_FALSE(cards.empty());
                EXPECT_EQ(cards.back().row, rows - 1) << "the last row has no card" << describe(cards);
                EXPECT_TRUE(cards.back().onScreen) << "the grid did not reach its end" << describe(cards);
            }
            for (const Card& c : cards) {
                SCOPED_TRACE("row " + std::to_string(c.row) + " \"" + c.family + "\"");
                EXPECT_TRUE(c.row >= 0 && c.row < rows) << "a card shown for no row of the view";
                EXPECT_FALSE(c.family.empty()) << "a nameless card" << describe(cards);
                EXPECT_EQ(c.shown, c.family) << "the card shows another name";
                view.belongs(c);
            }
            std::string file = std::string("end-") + view.name + "-" + theme + ".png";
            for (char& ch : file)
                if (ch == ' ' || ch == ',')
                    ch = '-';
            const QImage screen = settledScreen(fs::path(KERNOVA_SCREENSHOT_DIR) / file);
            EXPECT_FALSE(isUniform(screen)) << file;
            // No class condition for the next view.
            ASSERT_EQ(h.ask("class -1"), "-1");
        }
        first = false;
    }
}

}  // namespace
