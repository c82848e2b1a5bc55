// The real program, built with the test key, on a display in a prefix of its
// own with the test-key updater beside it: the update pill, clicked, takes a
// served signed 9.9.9 through "Update available", the download and "Update
// ready" to "Restart", and the updater replaces the prefix's files and starts
// the program again. A tampered package leaves the prefix as it was and the
// program running. The update details view is pictured in both themes.
#include "tests/app/ProgramProcess.h"
#include "tests/catalog/ScreenGrab.h"
#include "tests/google/LoopbackServer.h"
#include "tests/platform/UpdateTestSigning.h"
#include "tests/support/WaitFor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>

#include <archive.h>
#include <archive_entry.h>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Kernova::Test::Installation;
using Kernova::Test::LoopbackServer;
using Kernova::Test::Route;

namespace {

constexpr const char* kPresented = "Main application window presented to user smoothly.";

// A zip of regular files, in memory.
QByteArray makeZip(const std::vector<std::pair<std::string, std::string>>& files)
{
    QByteArray out;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open(
        a, &out, nullptr,
        [](archive*, void* sink, const void* data, size_t n) -> la_ssize_t {
            static_cast<QByteArray*>(sink)->append(static_cast<const char*>(data), qsizetype(n));
            return la_ssize_t(n);
        },
        nullptr);
    for (const auto& [name, data] : files) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.c_str());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, la_int64_t(data.size()));
        archive_write_header(a, e);
        archive_write_data(a, data.data(), data.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

void xdotool(const QStringList& args)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args);
    tool.waitForFinished(Kernova::Test::Limits::kToolMs);
}

// Clicks at "x y", or at the point an environment variable names instead.
void clickAt(const char* variable, const char* fallback)
{
    const char* given = std::getenv(variable);
    const QString point = QString::fromLatin1(given ? given : fallback);
    xdotool({"mousemove", point.section(' ', 0, 0), point.section(' ', 1, 1), "click", "1"});
}

// The processes running `program`, by their executable.
std::vector<pid_t> runningCopies(const fs::path& program)
{
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", ec);
        if (!ec && exe == program)
            out.push_back(pid_t(std::stoi(name)));
    }
    return out;
}

// The screen once two grabs in a row agree (animations have run); bounded.
QImage settledScreen(const fs::path& file)
{
    QImage previous;
    QImage image;
    Kernova::Test::waitFor(
        [&] {
            previous = image;
            image = Kernova::Test::grabScreen(file);
            return !image.isNull() && image == previous;
        },
        15000);
    return image;
}

void setSetting(const char* key, const QVariant& value)
{
    QSettings settings(Kernova::Test::programSettingsFile(), QSettings::IniFormat);
    settings.setValue(QString::fromLatin1(key), value);
    settings.sync();
}

void expectCleanLog(const std::string& log)
{
    EXPECT_EQ(log.find("[QML WARN]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[QML CRITICAL]"), std::string::npos) << log;
}

class UpdateProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display";
        // The updater and the program's download folder.
        fs::copy_file(KERNOVA_UPDATER, inst.dir() / "kernova-updater");
        fs::permissions(inst.dir() / "kernova-updater", fs::perms(0755));
        Kernova::Test::writeTextFile(inst.dir() / "README.txt", "Kernova 1.0\n");
        // The check that runs six seconds after the start must not be held
        // back by an earlier one.
        setSetting("Update/LastCheckedEpoch", 0);
        setSetting("Update/LatestVersion", QString());
        qputenv("KERNOVA_UPDATE_URL", (server.base() + QStringLiteral("/version")).toUtf8());
    }
    void TearDown() override
    {
        // A program the updater started is not the test's child: it is ended here.
        for (const pid_t pid : runningCopies(inst.dir() / "kernova"))
            ::kill(pid, SIGTERM);
        Kernova::Test::waitFor([&] { return runningCopies(inst.dir() / "kernova").empty(); }, 20000);
        qunsetenv("KERNOVA_UPDATE_URL");
    }

    // The version reply for `package` with `signature`.
    void serve(const QByteArray& package, const QByteArray& signature)
    {
        const QJsonObject info{
            {"version", "9.9.9"},
            {"headline", "Faster previews and a calmer library"},
            {"changelog", QJsonArray{"Previews draw twice as fast", "Watched folders rescan in the background"}},
            {"release_notes", "This release is signed with the project key."},
            {"selective_download_url", server.base() + QStringLiteral("/pkg")},
            {"selective_sha256", QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex())},
            {"selective_signature", QString::fromLatin1(signature.toBase64())},
            {"selective_file_size_human", "1 KB"},
        };
        Route version;
        version.body = QJsonDocument(info).toJson();
        server.route(QStringLiteral("/version"), version);
        Route body;
        body.body = package;
        server.route(QStringLiteral("/pkg"), body);
    }

    std::string readme() const { return Kernova::Test::readTextFile(inst.dir() / "README.txt"); }
    static QString updatesFolder()
    {
        return QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Kernova/Kernova/Updates");
    }

    Installation inst;
    LoopbackServer server{LoopbackServer::Transport::Plain};
    fs::path shots = fs::path(KERNOVA_SCREENSHOT_DIR);
};

TEST_F(UpdateProgramTest, TheClickedPillReplacesTheFilesAndStartsTheProgramAgain)
{
    const QByteArray package = makeZip({{"README.txt", "Kernova 9.9.9\n"}});
    serve(package, QByteArray::fromStdString(Kernova::Test::signUpdateBytes(package.toStdString())));
    setSetting("Theme/Mode", "light");
    const std::unique_ptr<QProcess> program = inst.start({}, "xcb");
    const auto firstPid = pid_t(program->processId());
    ASSERT_TRUE(inst.waitForLog(kPresented, 0)) << inst.log();
    ASSERT_TRUE(inst.waitForLog("Update found: v9.9.9", 0)) << inst.log();
    fs::create_directories(shots);
    settledScreen(shots / "update-pill-available.png");

    clickAt("KERNOVA_UPDATE_PILL_POINT", "1147 936");
    ASSERT_TRUE(inst.waitForLog("Update download finished successfully", 0)) << inst.log();
    settledScreen(shots / "update-pill-ready.png");
    EXPECT_EQ(readme(), "Kernova 1.0\n");

    clickAt("KERNOVA_RESTART_PILL_POINT", "1138 936");
    ASSERT_TRUE(program->waitForFinished(Kernova::Test::Limits::kQuitMs)) << inst.log();
    EXPECT_EQ(program->exitCode(), 0);
    // The updater waits for the old process, installs and starts the
    // program again from the prefix.
    std::vector<pid_t> relaunched;
    ASSERT_TRUE(Kernova::Test::waitFor([&] { return !(relaunched = runningCopies(inst.dir() / "kernova")).empty(); }, 30000))
        << Kernova::Test::readTextFile(inst.logs() / "Kernova_Updater.log");
    EXPECT_NE(relaunched.front(), firstPid);
    EXPECT_EQ(readme(), "Kernova 9.9.9\n");
    EXPECT_TRUE(QDir(updatesFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    const std::string updaterLog = Kernova::Test::readTextFile(inst.logs() / "Kernova_Updater.log");
    EXPECT_NE(updaterLog.find("Relaunching application"), std::string::npos) << updaterLog;
    // The new process starts its session in the same log (which its start
    // may have rotated).
    const std::string session = "Kernova Session Started";
    EXPECT_TRUE(Kernova::Test::waitFor(
        [&] {
            const std::string l = Kernova::Test::readTextFile(inst.logs() / "debug.log.old") + inst.log();
            const auto first = l.find(session);
            return first != std::string::npos && l.find(session, first + 1) != std::string::npos;
        },
        30000))
        << inst.log();
    for (const pid_t pid : relaunched)
        ::kill(pid, SIGTERM);
    EXPECT_TRUE(Kernova::Test::waitFor([&] { return runningCopies(inst.dir() / "kernova").empty(); }, 20000));
    expectCleanLog(inst.log());
}

TEST_F(UpdateProgramTest, ATamperedPackageLeavesThePrefixAndTheProgramAsTheyWere)
{
    const QByteArray package = makeZip({{"README.txt", "Kernova 9.9.9\n"}});
    QByteArray signature = QByteArray::fromStdString(Kernova::Test::signUpdateBytes(package.toStdString()));
    QByteArray tampered = package;
    tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 0x20);
    // The service's hash matches the tampered bytes; the signature does not.
    serve(tampered, signature);
    setSetting("Theme/Mode", "dark");
    const std::unique_ptr<QProcess> program = inst.start({}, "xcb");
    ASSERT_TRUE(inst.waitForLog(kPresented, 0)) << inst.log();
    ASSERT_TRUE(inst.waitForLog("Update found: v9.9.9", 0)) << inst.log();
    settledScreen(shots / "update-pill-available-dark.png");
    clickAt("KERNOVA_UPDATE_PILL_POINT", "1147 936");
    ASSERT_TRUE(inst.waitForLog("Update package refused", 0)) << inst.log();
    EXPECT_EQ(program->state(), QProcess::Running);
    EXPECT_EQ(readme(), "Kernova 1.0\n");
    EXPECT_TRUE(QDir(updatesFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_FALSE(fs::exists(inst.logs() / "Kernova_Updater.log"));
    Kernova::Test::quitAndExpectCleanExit(*program);
    expectCleanLog(inst.log());
}

// The details behind the settings window's "UPDATE AVAILABLE" pill, in both
// themes, with the service's headline and changes.
TEST_F(UpdateProgramTest, TheUpdateDetailsShowTheRelease)
{
    const QByteArray package = makeZip({{"README.txt", "Kernova 9.9.9\n"}});
    serve(package, QByteArray::fromStdString(Kernova::Test::signUpdateBytes(package.toStdString())));
    fs::create_directories(shots);
    for (const char* theme : {"light", "dark"}) {
        SCOPED_TRACE(theme);
        setSetting("Theme/Mode", theme);
        setSetting("Update/LastCheckedEpoch", 0);
        setSetting("Update/LatestVersion", QString());
        const Installation run;
        fs::copy_file(KERNOVA_UPDATER, run.dir() / "kernova-updater");
        const std::unique_ptr<QProcess> program = run.start({"--settings-tab", "7"}, "xcb");
        ASSERT_TRUE(run.waitForLog(kPresented, 0)) << run.log();
        ASSERT_TRUE(run.waitForLog("Update found: v9.9.9", 0)) << run.log();
        settledScreen(shots / (std::string("update-settings-pill-") + theme + ".png"));
        clickAt("KERNOVA_SETTINGS_UPDATE_PILL_POINT", "723 237");
        QImage shot;
        QImage previous;
        Kernova::Test::waitFor(
            [&] {
                previous = shot;
                shot = Kernova::Test::grabScreen(shots / (std::string("update-details-") + theme + ".png"));
                return !shot.isNull() && shot == previous;
            },
            10000);
        EXPECT_FALSE(shot.isNull());
        Kernova::Test::quitAndExpectCleanExit(*program);
        expectCleanLog(run.log());
    }
}

}  // namespace
