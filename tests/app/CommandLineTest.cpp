/*
 * Turns argument lists into modes, filter values and startup views through the parsing functions,
 * then starts the real executable to see what it prints and leaves behind. The parsing tests are
 * tables of named cases fed to pure calls, so a failure names its case. The process tests share
 * one path: a cleaned environment from withoutDisplay goes into startProgram, which redirects the
 * home and XDG folders below a fresh root and returns status and output. entriesUnder then lists
 * what appeared in those folders. Listings and log positions of a running instance have to be
 * taken before the start they are compared with.
 */
#include "app/CommandLine.h"
#include "tests/app/ProgramProcess.h"

#include <QProcess>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

// Puts a program path in front, because the parsers receive the whole argument list and the first
// entry is not a switch.
QStringList argv(std::initializer_list<const char*> rest)
{
    QStringList out{QStringLiteral("/usr/bin/kernova")};
    for (const char* a : rest)
        out << QString::fromUtf8(a);
    return out;
}

}  // namespace

TEST(CommandLine, RenderModeNeedsFourArgumentsAfterTheSwitch)
{
    struct Case { const char* name; QStringList args; bool render; };
    // The switch has to come directly after the program path, in lower case, with at least four
    // arguments behind it. "one short" has only three, while "with axes" shows that a fifth is
    // accepted.
    const Case cases[] = {
        {"complete", argv({"--render-colr", "f.ttf", "o.png", "Abc", "72"}), true},
        {"with axes", argv({"--render-colr", "f.ttf", "o.png", "Abc", "72", "wght=700"}), true},
        {"one short", argv({"--render-colr", "f.ttf", "o.png", "Abc"}), false},
        {"not first", argv({"--live", "--render-colr", "f.ttf", "o.png", "Abc", "72"}), false},
        {"capitals", argv({"--RENDER-COLR", "f.ttf", "o.png", "Abc", "72"}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isRenderColrInvocation(c.args), c.render) << c.name;
}

TEST(CommandLine, ModeSwitches)
{
    struct Case {
        const char* name;
        QStringList args;
        // The environment's wish for live mode is passed as a plain flag, so the cases need not
        // change the test's own environment.
        bool liveEnv;
        bool development;
        bool live;
        bool hidden;
    };
    // Between live and resource switches the later one decides: "--qrc --live" is live, "--live
    // --production" is not. The environment flag overrides that order, and a build that is not a
    // development build ignores both. Switches are trimmed and compared without regard to case,
    // but as whole arguments, so "--startup=1" does not hide the window.
    const Case cases[] = {
        {"none", argv({}), false, true, false, false},
        {"live", argv({"--live"}), false, true, true, false},
        {"dev in capitals with blanks", argv({"  --DEV "}), false, true, true, false},
        {"resource then live", argv({"--qrc", "--live"}), false, true, true, false},
        {"live then resource", argv({"--live", "--production"}), false, true, false, false},
        {"env forces live after qrc", argv({"--live", "--qrc"}), true, true, true, false},
        {"env alone", argv({}), true, true, true, false},
        {"release ignores --live", argv({"--live"}), false, false, false, false},
        {"release ignores the env", argv({}), true, false, false, false},
        {"tray", argv({"--tray"}), false, true, false, true},
        {"silent in capitals", argv({"--SILENT"}), false, true, false, true},
        {"every hidden switch", argv({"--startup", "--minimized", "--background"}), false, true, false, true},
        {"hidden switch with a value", argv({"--startup=1", "--tray=yes"}), false, true, false, false},
        {"hidden start in live mode", argv({"--live", "--startup"}), false, true, true, true},
    };
    for (const auto& c : cases) {
        const ModeSwitches m = readModeSwitches(c.args, c.liveEnv, c.development);
        EXPECT_EQ(m.liveMode, c.live) << c.name;
        EXPECT_EQ(m.startHidden, c.hidden) << c.name;
    }
}

TEST(CommandLine, FilterValues)
{
    struct Case { const char* value; int mode; };
    // Words are trimmed and matched without regard to case. A number counts only if it is the
    // whole text: "12" gives 12, but "12abc" gives 0, as do unknown words and empty text.
    const Case cases[] = {
        {"color", 5}, {"COLOR", 5}, {"svg", 5}, {" var ", 6}, {"variable", 6}, {"active", 1},
        {"fav", 2},   {"google", 3}, {"adobe", 4}, {"sys", 9}, {"System", 9}, {"12", 12},
        {"7", 7},     {"favourites", 0}, {"", 0}, {"12abc", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filterModeFromText(QString::fromUtf8(c.value)), c.mode) << c.value;
}

TEST(CommandLine, ViewSwitches)
{
    struct Case {
        const char* name;
        QStringList args;
        // No value means the switch was not given; 0 means it was given with a word that is not
        // known, as with "--filter=bogus".
        std::optional<int> filter;
        std::optional<QString> search;
    };
    // Only the value is lenient. The prefix must match exactly and start the argument, so
    // "--filter=COLOR" gives 5 while "--FILTER=color" and " --filter=color" count as not given. An
    // empty search still counts as a search, unlike a missing one.
    const Case cases[] = {
        {"none", argv({"--live"}), std::nullopt, std::nullopt},
        {"colour and trimmed search", argv({"--filter=COLOR", "--search=  open sans "}), 5, QStringLiteral("open sans")},
        {"unknown word", argv({"--filter=bogus"}), 0, std::nullopt},
        {"number", argv({"--filter=12"}), 12, std::nullopt},
        {"last wins", argv({"--filter=var", "--filter=google", "--search=a", "--search=b"}), 3, QStringLiteral("b")},
        {"prefix in capitals is ignored", argv({"--FILTER=color", "--Search=x"}), std::nullopt, std::nullopt},
        {"blank before the prefix is not trimmed", argv({" --filter=color"}), std::nullopt, std::nullopt},
        {"empty search", argv({"--search="}), std::nullopt, QString()},
    };
    for (const auto& c : cases) {
        const ViewSwitches v = readViewSwitches(c.args);
        EXPECT_EQ(v.filterMode, c.filter) << c.name;
        EXPECT_EQ(v.searchQuery, c.search) << c.name;
    }
}

// The view switches: numbers from their leading digits, a value switch that
// is the last argument ignored, each view null unless asked for.
TEST(CommandLine, StartupViewRequests)
{
    const auto read = [](std::initializer_list<const char*> args) {
        QStringList list{QStringLiteral("prog")};
        for (const char* a : args)
            list << QString::fromUtf8(a);
        return readStartupViewRequests(list);
    };
    // Without switches the views must be null rather than empty maps, since null is what tells a
    // view that was not asked for from one opened without details.
    const QVariantMap none = read({});
    for (const char* view : {"detail", "doctor", "matcher", "compare", "settings"})
        EXPECT_TRUE(none.value(QString::fromLatin1(view)).isNull()) << view;
    EXPECT_FALSE(none.value("missingFonts").toBool());

    struct Case {
        const char* name;
        QVariantMap request;
        const char* view;
        const char* key;
        QVariant expected;
    };
    // Numbers here are read up to the first character that does not fit: "12abc" gives row 12 and
    // " 87.5px" gives 87.5, whereas the filter value above rejects "12abc". The two doctor cases
    // give the same switches in both orders, so that a plain "--doctor" cannot wipe a tab already
    // chosen.
    const Case cases[] = {
        {"leading digits", read({"--detail-row", "12abc"}), "detail", "row", 12},
        {"no digits", read({"--settings-tab", "abc"}), "settings", "tab", 0},
        {"decimal weight", read({"--detail-weight", " 87.5px"}), "detail", "weight", 87.5},
        {"family kept as given", read({"--detail-family", "Inter Display"}), "detail", "family", "Inter Display"},
        {"doctor tab after doctor", read({"--doctor", "--doctor-tab", "2"}), "doctor", "tab", 2},
        {"plain doctor after its tab keeps the tab", read({"--doctor-tab", "2", "--doctor"}), "doctor", "tab", 2},
        {"matcher image", read({"--matcher-image", "/tmp/a.png"}), "matcher", "image", "/tmp/a.png"},
        {"compare mode", read({"--compare-mode", "grid"}), "compare", "mode", "grid"},
    };
    for (const Case& c : cases) {
        const QVariantMap view = c.request.value(QString::fromLatin1(c.view)).toMap();
        EXPECT_EQ(view.value(QString::fromLatin1(c.key)), c.expected) << c.name;
    }
    EXPECT_TRUE(read({"--settings-tab"}).value("settings").isNull()) << "a value switch that is last is ignored";
    EXPECT_TRUE(read({"--DETAIL"}).value("detail").isNull()) << "switches are matched exactly";
    // Called directly, because the helper would put a program path in front; here the switch
    // itself stands in the first place.
    EXPECT_TRUE(readStartupViewRequests({QStringLiteral("--doctor")}).value("doctor").isNull())
        << "the program path is not a switch";
    EXPECT_TRUE(read({"--missing-fonts"}).value("missingFonts").toBool());
    EXPECT_TRUE(read({"--tag-manager"}).value("tagManager").toBool());
}

namespace {

// Every file and folder below `root`, by path relative to it.
std::set<std::string> entriesUnder(const std::filesystem::path& root)
{
    std::set<std::string> out;
    std::error_code ec;
    // The error code overloads keep a missing or unreadable folder from throwing: the walk ends
    // and what was gathered so far is returned, which is an empty set for a missing root.
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        out.insert(std::filesystem::relative(it->path(), root, ec).string());
    return out;
}

// A start of the program in folders of its own: HOME and every XDG folder
// below `root`, the runtime folder given (the instance lock lives there).
struct ProgramStart {
    int status = -1;  // -1: it did not end in time (it was then killed)
    // Set only for a process that ended by itself within the wait; a failed start or a killed
    // process leaves it false, with status -1.
    bool crashed = false;
    std::string out;
    std::string err;
};

// Runs the program to its end and blocks meanwhile. The display environment is the base, and the
// folder variables are replaced on top of it, so the user's own settings stay out of reach.
ProgramStart startProgram(const std::filesystem::path& program, const QStringList& args,
                          const std::filesystem::path& root, const std::filesystem::path& runtime,
                          const QProcessEnvironment& display)
{
    QProcessEnvironment env = display;
    // Only names the folders and does not create them, so whatever later shows up below the root
    // was made by the started program.
    const auto path = [&](const char* sub) { return QString::fromStdString((root / sub).string()); };
    env.insert("HOME", path("home"));
    env.insert("XDG_CONFIG_HOME", path("config"));
    env.insert("XDG_DATA_HOME", path("data"));
    env.insert("XDG_CACHE_HOME", path("cache"));
    env.insert("XDG_STATE_HOME", path("state"));
    // Kept apart from the root so that a start can share the runtime folder of an instance that is
    // already running.
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString(program.string()), args);
    ProgramStart r;
    if (!p.waitForStarted(10000))
        return r;
    // After the kill a second wait collects the process. Standard output up to then is kept for
    // the failure message, while the error text stays empty on this path.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(10000);
        r.out = p.readAllStandardOutput().toStdString();
        return r;
    }
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    // An exit code means something only after a normal exit, so a crash is reported as -1 and
    // cannot pass for status 0 or 1.
    r.status = r.crashed ? -1 : p.exitCode();
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

// The environment of a start without any window system.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The platform variable goes too, since it could select a Qt platform that needs no display,
    // and the live variable so that the caller's shell cannot change the mode.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "KERNOVA_LIVE"})
        env.remove(QString::fromLatin1(name));
    return env;
}

}  // namespace

// `--help` and `-h` print every switch and end at once with status 0,
// whatever is around them: no display (where Qt would abort), a running
// instance (which would be asked to come forward) or a display (where the
// program would start). They open no window, reach no instance and write no
// file.
TEST(CommandLineHelp, PrintsEverySwitchAndTouchesNothing)
{
    static const char* const kSwitches[] = {
        "--help", "-h", "--live", "--dev", "--qrc", "--production", "--startup", "--tray", "--minimized",
        "--background", "--silent", "--filter=", "--search=", "--detail", "--detail-tab", "--detail-row",
        "--detail-family", "--detail-weight", "--detail-width", "--doctor", "--doctor-tab", "--matcher",
        "--matcher-step", "--matcher-image", "--compare", "--compare-mode", "--settings", "--settings-tab",
        "--missing-fonts", "--tag-manager", "--render-colr", "--classification-sheets", "KERNOVA_LIVE",
        "KERNOVA_DEBUG", "KERNOVA_UPDATE_URL", "KERNOVA_BACKGROUND_TIME_SCALE"};

    const Kernova::Test::Installation instance;
    auto running = instance.start();
    // The cases beside an instance need one that is already up, so nothing is started before this
    // line is in its log.
    ASSERT_TRUE(instance.waitForLog("Main: Initializing FontCatalogModel...")) << instance.log();

    QProcessEnvironment display = withoutDisplay();
    const bool haveDisplay = !qEnvironmentVariableIsEmpty("DISPLAY");
    display.insert("DISPLAY", qEnvironmentVariable("DISPLAY"));
    QProcessEnvironment offscreen = withoutDisplay();
    // The offscreen platform needs no window system, so these starts cannot end early merely for
    // want of a display.
    offscreen.insert("QT_QPA_PLATFORM", "offscreen");

    struct Case {
        const char* name;
        const char* argument;
        QProcessEnvironment env;
        bool besideInstance;
    };
    const Case cases[] = {
        {"no display, --help", "--help", withoutDisplay(), false},
        {"no display, -h", "-h", withoutDisplay(), false},
        {"beside an instance, --help", "--help", offscreen, true},
        {"beside an instance, -h after a switch", "-h", offscreen, true},
        {"with a display, --help", "--help", display, false},
        {"with a display, -h", "-h", display, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the two display cases carry this variable, as the other environments had it
        // removed. A missing display fails those cases and lets the rest run.
        if (c.env.contains("DISPLAY") && !haveDisplay) {
            ADD_FAILURE() << "no display to run this case on (run the tests under xvfb-run)";
            continue;
        }
        const std::filesystem::path root = Kernova::Test::makeTempDir("help");
        const std::filesystem::path ownRuntime = root / "runtime";
        std::filesystem::create_directories(ownRuntime);
        // The XDG rules require a runtime folder that its owner alone can access, and Qt warns
        // about other permissions; replacing them sets exactly that whatever the umask left.
        std::filesystem::permissions(ownRuntime, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        const std::filesystem::path runtime = c.besideInstance ? instance.runtime() : ownRuntime;
        const auto runtimeBefore = entriesUnder(runtime);
        // The instance's log keeps growing over the cases, so the later search starts from this
        // length and sees only what this start caused.
        const std::size_t logBefore = instance.log().size();
        QStringList args;
        // Here the help switch comes second, so it must be found behind another switch and win
        // over the view that switch would open.
        if (c.besideInstance && std::string(c.argument) == "-h")
            args << QStringLiteral("--doctor");
        args << QString::fromLatin1(c.argument);

        const ProgramStart r = startProgram(instance.dir() / "kernova", args, root, runtime, c.env);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        // Gathers all absent switches first, so that one failure lists them together.
        std::string missing;
        for (const char* s : kSwitches)
            if (r.out.find(s) == std::string::npos)
                missing += std::string(" ") + s;
        EXPECT_TRUE(missing.empty()) << "not in the help:" << missing << "\n" << r.out;
        std::set<std::string> written = entriesUnder(root);
        // The test made this folder itself. Only the folder's own entry is dropped; a file inside
        // it, such as "runtime/x", would remain in the set and fail the check.
        written.erase("runtime");
        // The first entry is read only when the check fails, as GoogleTest evaluates the message
        // just then, so an empty set is not dereferenced.
        EXPECT_TRUE(written.empty()) << "the help wrote " << *written.begin();
        EXPECT_EQ(entriesUnder(runtime), runtimeBefore);
        EXPECT_EQ(instance.log().find("Another instance asked", logBefore), std::string::npos)
            << "the running instance was contacted";
    }
    // The instance has to outlive all cases, and its clean exit also shows that the starts beside
    // it did it no harm.
    Kernova::Test::quitAndExpectCleanExit(*running);
}

// Without a display the start says so in one line and ends with status 1:
// no abort in Qt, no crash report, no log.
TEST(CommandLineHelp, StartWithoutDisplayEndsWithOneLine)
{
    const Kernova::Test::Installation installation;
    const std::filesystem::path root = Kernova::Test::makeTempDir("nodisplay");
    const ProgramStart r = startProgram(installation.dir() / "kernova", {}, root, installation.runtime(),
                                        withoutDisplay());
    EXPECT_FALSE(r.crashed) << r.err;
    // Status 1 is the program's own refusal; a crash, a failed start or a timeout would give -1.
    EXPECT_EQ(r.status, 1) << r.err;
    // Counts line ends, so the one message must be terminated and nothing else may reach standard
    // error.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("display"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(root / "state" / "Kernova" / "crash.log"));
    // The runtime folder belongs to the installation and lies outside this listing, so the root
    // must stay completely empty.
    EXPECT_TRUE(entriesUnder(root).empty()) << "the start wrote " << *entriesUnder(root).begin();
}
