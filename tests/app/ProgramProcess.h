#pragma once

// Runs the real program as a child process (offscreen) in a folder of its
// own and reads its logs. Shared by the tests that start the program.
#include "tests/support/EndWithStarter.h"
#include "tests/support/FreePort.h"
#include "tests/support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QThread>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

namespace Kernova::Test {

inline std::string readAll(const std::filesystem::path& p)
{
    return Kernova::Test::readTextFile(p);
}

// A copy of the program in a folder of its own, with a private runtime folder
// for the instance lock and a private state folder for its logs. The program
// gets the test's HOME and other XDG folders as they are when it is started.
class Installation {
public:
    Installation()
    {
        m_dir = makeTempDir("program");
        m_runtime = m_dir / "runtime";
        std::filesystem::create_directories(m_runtime);
        std::filesystem::permissions(m_runtime, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        std::filesystem::copy_file(KERNOVA_PROGRAM, m_dir / "kernova");
    }

    // Programs started at the same time by tests running in parallel would
    // all ask for the connector server's default port: unless the test chose
    // one, each test's settings name a free port of its own.
    static void chooseConnectorPort()
    {
        const std::filesystem::path conf =
            std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "Kernova" / "Kernova.conf";
        std::error_code ec;
        // A test that puts something else there (a link, a folder, a FIFO,
        // a huge file) is testing that, and the settings file is left to it.
        const auto status = std::filesystem::symlink_status(conf, ec);
        if (std::filesystem::exists(status)
            && (!std::filesystem::is_regular_file(status) || std::filesystem::file_size(conf, ec) > (1u << 20)))
            return;
        QSettings settings(QStringLiteral("Kernova"), QStringLiteral("Kernova"));
        if (!settings.contains(QStringLiteral("ipcPort")))
            settings.setValue(QStringLiteral("ipcPort"), freeLoopbackPort());
    }

    // `platform`: "offscreen", or "xcb" to show the window on the display.
    std::unique_ptr<QProcess> start(const QStringList& args = {}, const char* platform = "offscreen") const
    {
        chooseConnectorPort();
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", platform);
        env.insert("KERNOVA_DEBUG", "1");
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(m_runtime.string()));
        env.insert("XDG_STATE_HOME", QString::fromStdString((m_dir / "state").string()));
        env.remove("KERNOVA_LIVE");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        // The program ends with the test, even when the test is killed.
        p->setChildProcessModifier([starter = ::getpid()] { endWithStarter(starter); });
        p->start(QString::fromStdString((m_dir / "kernova").string()), args);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    std::string log() const { return readAll(logs() / "debug.log"); }
    std::string hangs() const { return readAll(logs() / "hangs.log"); }
    std::string crashes() const { return readAll(logs() / "crash.log"); }
    // Where the program writes its logs.
    std::filesystem::path logs() const { return m_dir / "state" / "Kernova"; }
    std::filesystem::path runtime() const { return m_runtime; }
    std::filesystem::path dir() const { return m_dir; }

    // Waits for `text` in the log after its first `from` bytes.
    bool waitForLog(const std::string& text, size_t from = 0, int timeoutMs = 60000) const
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            const std::string l = log();
            if (l.size() > from && l.find(text, from) != std::string::npos)
                return true;
            QThread::msleep(25);
        }
        return false;
    }

private:
    std::filesystem::path m_dir;
    std::filesystem::path m_runtime;
};

// SIGTERM asks the program for its orderly quit.
inline void quitAndExpectCleanExit(QProcess& p)
{
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << p.readAll().toStdString();
    EXPECT_EQ(p.exitCode(), 0);
}

}  // namespace Kernova::Test
