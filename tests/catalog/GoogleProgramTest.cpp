// The real program opened on the Google view, with every Google host pointed
// at a loopback server: it lists the catalogue's families in its window.
#include "tests/app/ProgramProcess.h"
#include "tests/google/LoopbackServer.h"

#include <QImage>
#include <QProcess>
#include <QSettings>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using Kernova::Test::Installation;
using Kernova::Test::LoopbackServer;

namespace {

// The program's settings, pointing every Google base at `server`.
void pointProgramAt(const LoopbackServer& server)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Kernova", "Kernova");
    settings.setValue("General/EnableGoogleFonts", true);
    settings.setValue("Google/MetadataBaseUrl", server.base() + "/meta");
    settings.setValue("Google/RawBaseUrl", server.base() + "/raw");
    settings.setValue("Google/CdnBaseUrl", server.base() + "/cdn");
    settings.setValue("Google/CssBaseUrl", server.base() + "/css");
    settings.setValue("Google/StaticBaseUrl", server.base() + "/static");
    settings.sync();
}

QImage grabScreen(const fs::path& out)
{
    QProcess grab;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    grab.setProcessEnvironment(env);
    grab.start(QString::fromLocal8Bit(KERNOVA_SCREEN_GRAB), {QString::fromStdString(out.string())});
    if (!grab.waitForFinished(20000) || grab.exitCode() != 0)
        return {};
    return QImage(QString::fromStdString(out.string()));
}

bool isUniform(const QImage& image)
{
    if (image.isNull())
        return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            if (image.pixel(x, y) != first)
                return false;
        }
    }
    return true;
}

}  // namespace

TEST(GoogleProgram, OpensOnTheGoogleViewWithTheCatalogue)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    LoopbackServer server;  // nothing leaves the machine
    pointProgramAt(server);

    const Installation inst;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("KERNOVA_DEBUG", "1");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(inst.runtime().string()));
    env.remove("KERNOVA_LIVE");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QString::fromStdString((inst.dir() / "kernova").string()), {"--filter=google"});
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(inst.waitForLog("Main application window presented to user smoothly.", 0, 30000)) << inst.log();
    ASSERT_TRUE(inst.waitForLog("Google Fonts catalog loaded: 1916 families.", 0, 30000)) << inst.log();

    const fs::path shot = fs::path(KERNOVA_SCREENSHOT_DIR) / "google-view.png";
    fs::create_directories(shot.parent_path());
    QImage image;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 15000 && isUniform(image = grabScreen(shot)))
        QThread::msleep(200);
    EXPECT_FALSE(isUniform(image)) << "the window is drawn on the display";
    Kernova::Test::quitAndExpectCleanExit(program);
    const std::string log = inst.log();
    EXPECT_EQ(log.find("[QML WARN] qrc:"), std::string::npos) << log;
}
