#pragma once

// Runs the real program as a child process (offscreen) in a folder of its
// own and reads its logs. Shared by the tests that start the program.
#include "tests/support/EndWithStarter.h"
#include "tests/support/FreePort.h"
#include "tests/support/ProgramWatch.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestLimits.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QThread>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Kernova::Test {

inline std::string readAll(const std::filesystem::path& p)
{
    return Kernova::Test::readTextFile(p);
}

// The program's settings file under the test's XDG config home as it is
// now. QSettings built from the organisation and application names keeps
// the folder it saw first, before a test moved the home elsewhere; a test
// that writes the program's settings opens them by this path.
inline QString programSettingsFile()
{
    return QString::fromStdString(
        (std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "Kernova" / "Kernova.conf").string());
}

// A copy of the program in a folder of its own, with a private runtime folder
// for the instance lock and a private state folder for its logs. The program
// gets the test's HOME and other XDG folders as they are when it is started.
// It reaches no design application's control port (Drawvane's, Affinity's)
// unless the test is about them, and no session bus.
class Installation {
public:
    enum class HostControl { Off, Reach };

    explicit Installation(HostControl hostControl = HostControl::Off) : m_hostControl(hostControl)
    {
        m_dir = makeTempDir("program");
        m_runtime = m_dir / "runtime";
        std::filesystem::create_directories(m_runtime);
        std::filesystem::permissions(m_runtime, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        // Made before the program starts, so that waits can watch it.
        std::filesystem::create_directories(logs());
        std::filesystem::permissions(m_dir / "state", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        std::filesystem::permissions(logs(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        std::filesystem::copy_file(KERNOVA_PROGRAM, m_dir / "kernova");
    }
    ~Installation()
    {
        for (const long long pid : m_started)
            started().erase(pid);
    }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    // The installation that started the process `pid`, while it exists.
    static const Installation* of(long long pid)
    {
        const auto it = started().find(pid);
        return it == started().end() ? nullptr : it->second;
    }

    // Programs started at the same time by tests running in parallel would
    // all ask for the connector server's default port: unless the test chose
    // one, each test's settings name a free port of its own.
    static void chooseConnectorPort()
    {
        const std::filesystem::path conf = programSettingsFile().toStdString();
        std::error_code ec;
        // A test that puts something else there (a link, a folder, a FIFO,
        // a huge file) is testing that, and the settings file is left to it.
        const auto status = std::filesystem::symlink_status(conf, ec);
        if (std::filesystem::exists(status)
            && (!std::filesystem::is_regular_file(status) || std::filesystem::file_size(conf, ec) > (1u << 20)))
            return;
        QSettings settings(programSettingsFile(), QSettings::IniFormat);
        if (!settings.contains(QStringLiteral("ipcPort")))
            settings.setValue(QStringLiteral("ipcPort"), freeLoopbackPort());
        settings.sync();
    }

    // The environment the program runs in.
    QProcessEnvironment environment(const char* platform = "offscreen") const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", platform);
        env.insert("KERNOVA_DEBUG", "1");
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(m_runtime.string()));
        env.insert("XDG_STATE_HOME", QString::fromStdString((m_dir / "state").string()));
        env.remove("KERNOVA_LIVE");
        // No desktop session: nothing is announced to the user's session
        // manager, and no bus is started for the program.
        env.insert("DBUS_SESSION_BUS_ADDRESS",
                   QString::fromStdString("unix:path=" + (m_runtime / "no-session-bus").string()));
        if (m_hostControl == HostControl::Off)
            env.insert("KERNOVA_HOST_CONTROL_PORTS", "off");
        else
            env.remove("KERNOVA_HOST_CONTROL_PORTS");
        return env;
    }

    // `platform`: "offscreen", or "xcb" to show the window on the display.
    std::unique_ptr<QProcess> start(const QStringList& args = {}, const char* platform = "offscreen") const
    {
        return start(args, environment(platform));
    }

    std::unique_ptr<QProcess> start(const QStringList& args, const QProcessEnvironment& env) const
    {
        chooseConnectorPort();
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        // Into a file, not a pipe: a pipe that nobody reads while the test
        // waits would stop the program at its next line once it is full.
        p->setStandardOutputFile(QString::fromStdString(outputFile().string()), QIODevice::Append);
        // The program ends with the test, even when the test is killed.
        p->setChildProcessModifier([starter = ::getpid()] { endWithStarter(starter); });
        p->start(QString::fromStdString((m_dir / "kernova").string()), args);
        EXPECT_TRUE(p->waitForStarted(Limits::kToolMs));
        m_started.push_back(p->processId());
        started()[p->processId()] = this;
        return p;
    }

    std::string log() const { return readAll(logs() / "debug.log"); }
    std::string hangs() const { return readAll(logs() / "hangs.log"); }
    std::string crashes() const { return readAll(logs() / "crash.log"); }
    // What the programs started here wrote to their standard output and error.
    std::string output() const { return readAll(outputFile()); }
    // Where the program writes its logs.
    std::filesystem::path logs() const { return m_dir / "state" / "Kernova"; }
    std::filesystem::path runtime() const { return m_runtime; }
    std::filesystem::path dir() const { return m_dir; }

    // Waits for `text` in the log after its first `from` bytes. Ends when it
    // is there; fails once the log has stopped growing (see Limits).
    bool waitForLog(const std::string& text, size_t from = 0) const
    {
        return waitForLogWhere(
            [&](const std::string& l) { return l.size() > from && l.find(text, from) != std::string::npos; },
            "\"" + text + "\" in the log");
    }

    // Waits until `done(log)` holds: woken by what the program writes, and
    // failing (with a report on stderr) once the log has been silent for
    // `silenceMs` or the wait has lasted `totalMs` (a run that is meant to
    // last long may give more than Limits::kWorkMs).
    template <class Condition>
    bool waitForLogWhere(Condition done, const std::string& what, int silenceMs = Limits::kSilenceMs,
                         qint64 totalMs = Limits::kWorkMs) const
    {
        GrowingFile file(logs() / "debug.log");
        return waitUntil([&] { return done(file.text()); }, what, {}, silenceMs, totalMs, &file);
    }

    // Waits until `done()` holds, for what the program makes outside its
    // log (files another process reads, a database it fills): checked again
    // whenever the program writes its log or changes a file in `watched`.
    // Fails, with the report, once neither has changed for `silenceMs`, or
    // after `totalMs`.
    template <class Condition>
    bool waitUntil(Condition done, const std::string& what, const std::vector<std::filesystem::path>& watched = {},
                   int silenceMs = Limits::kSilenceMs, qint64 totalMs = Limits::kWorkMs,
                   GrowingFile* log = nullptr) const
    {
        std::vector<std::filesystem::path> folders{logs()};
        folders.insert(folders.end(), watched.begin(), watched.end());
        FolderWatch watch(folders);
        GrowingFile ownLog(logs() / "debug.log");
        GrowingFile& file = log ? *log : ownLog;
        QElapsedTimer total;
        QElapsedTimer silent;
        total.start();
        silent.start();
        file.refresh();
        while (!done()) {
            if (silent.elapsed() >= silenceMs || total.elapsed() >= totalMs) {
                report("waiting for " + what);
                return false;
            }
            const bool changed = watch.waitForChange(int(std::max<qint64>(1, silenceMs - silent.elapsed())));
            if (file.refresh() || changed)
                silent.restart();
        }
        return true;
    }

    // What a wait at its limit prints: the log's tail, the hang log and the
    // state of every program started here that still runs.
    void report(const std::string& what) const
    {
        std::ostringstream out;
        out << "=== " << what << ": limit reached\n--- tail of debug.log\n" << tailOf(log(), 40)
            << "\n--- hangs.log\n" << tailOf(hangs(), 40) << "\n--- output\n" << tailOf(output(), 20) << "\n";
        for (const long long pid : m_started)
            out << processState(pid);
        std::cerr << out.str() << std::flush;
    }

private:
    static std::map<long long, const Installation*>& started()
    {
        static std::map<long long, const Installation*> map;
        return map;
    }
    std::filesystem::path outputFile() const { return m_dir / "output.txt"; }

    std::filesystem::path m_dir;
    std::filesystem::path m_runtime;
    HostControl m_hostControl;
    mutable std::vector<long long> m_started;
};

// SIGTERM asks the program for its orderly quit.
inline void quitAndExpectCleanExit(QProcess& p)
{
    const Installation* inst = Installation::of(p.processId());
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    if (!p.waitForFinished(Limits::kQuitMs)) {
        if (inst)
            inst->report("waiting for the program to quit");
        else
            std::cerr << processState(p.processId());
        FAIL() << "the program did not quit";
    }
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << (inst ? inst->output() : std::string());
    EXPECT_EQ(p.exitCode(), 0);
}

}  // namespace Kernova::Test
