// The desktop helpers: the design-application scan over the real process
// list, the clipboard toast, addresses that may be opened, tray mode without
// collaborators, and the screenshot's argument checks.
#include "settings/DesignAppScan.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThreadPool>

using namespace Kernova::Test;
using namespace Kernova::Settings;

namespace {

// The name is what follows the last slash or backslash, so both path styles work and the space in
// "Program Files" does not end it. Its letters keep their case; the comparison in designAppsOf is
// what ignores it. A name must match as a whole, so one extra letter at the end is refused.
TEST(DesignAppScan, BaseNameOfTheFirstArgumentIgnoringCase)
{
    EXPECT_EQ(commandBaseName(QByteArray("C:\\Program Files\\Adobe\\Photoshop.exe\0-x", 41)),
              QStringLiteral("Photoshop.exe"));
    EXPECT_EQ(commandBaseName(QByteArray("/opt/wine/InDesign.exe")), QStringLiteral("InDesign.exe"));
    EXPECT_TRUE(designAppsOf(QStringLiteral("ILLUSTRATOR.EXE"))[0]);
    EXPECT_FALSE(designAppsOf(QStringLiteral("Illustrator.exeX"))[0]);
    EXPECT_TRUE(designAppsOf(QStringLiteral("publisher.exe"))[4]);
}

// Real processes started through links with those names.
TEST(DesignAppScan, FindsARunningProcessByItsCommandName)
{
    const QString dir = QString::fromStdString(makeTempDir("apps").string());
    // Starts sleep through a link, so that the process runs under the link's name. The 30 seconds
    // outlast the scans, and the process ends by itself if it is never killed.
    const auto runAs = [&](const QString& name) {
        const QString link = dir + QLatin1Char('/') + name;
        EXPECT_TRUE(QFile::link(QStringLiteral("/bin/sleep"), link));
        auto* p = new QProcess;
        p->start(link, {QStringLiteral("30")});
        EXPECT_TRUE(p->waitForStarted(5000));
        return p;
    };
    // The near miss runs first and alone. This also shows that nothing else on the machine sets
    // the flag, so the later true result must come from the second process.
    std::unique_ptr<QProcess> decoy(runAs(QStringLiteral("Illustrator.exeX")));
    ASSERT_FALSE(scanDesignApps().value()[0]);
    std::unique_ptr<QProcess> app(runAs(QStringLiteral("ILLUSTRATOR.EXE")));
    EXPECT_TRUE(scanDesignApps().value()[0]);
    for (auto* p : {decoy.get(), app.get()}) {
        p->kill();
        p->waitForFinished(5000);
    }
    // A process directory that cannot be read gives no value at all, which keeps "could not look"
    // apart from "nothing found".
    EXPECT_FALSE(scanDesignApps(dir + QStringLiteral("/none")).has_value());
}

TEST_F(SettingsTest, ProcessScanReportsThroughTheController)
{
    const auto c = makeController(0);
    // The spy has to be connected before the scan starts, or an early signal would go unnoticed.
    QSignalSpy changed(c.get(), &FontSettingsController::connectorProcessesChanged);
    c->refreshConnectorProcessesAsync();
    c->refreshConnectorProcessesAsync();  // folded into the running scan
    // Nothing of the kind runs here: the flags stay false and nothing is emitted.
    ASSERT_TRUE(waitFor([&] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 5000));
    // Delivers whatever the finished scan has queued for this thread. Without it, the count could
    // be zero merely because a signal was still waiting.
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(c->isIllustratorRunning());
}

TEST_F(SettingsTest, ClipboardToastShowsAtMost24Characters)
{
    const auto c = makeController(0);
    const QString t24(24, QLatin1Char('a'));
    c->copyToClipboard(t24);
    // With 25 characters, the toast shows the first 24 and three dots, while the clipboard must
    // still receive the whole text.
    c->copyToClipboard(t24 + QLatin1Char('b'));
    EXPECT_EQ(m_toasts, (QStringList{QStringLiteral("Copied to clipboard: ") + t24,
                                     QStringLiteral("Copied to clipboard: ") + t24 + QStringLiteral("...")}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), t24 + QLatin1Char('b'));
}

TEST_F(SettingsTest, TrayModeWithoutCollaboratorsAndScreenshotChecks)
{
    const auto c = makeController(0);
    c->onEnterTrayMode(nullptr);
    c->onExitTrayMode(nullptr);
    c->restoreAppWindow(nullptr);
    EXPECT_FALSE(c->captureDevScreenshot(nullptr));
    QQuickItem empty;
    // The item exists but has no area, so the refusal has to come from its size and not from a
    // null check.
    empty.setSize(QSizeF(0, 100));
    EXPECT_FALSE(c->captureDevScreenshot(&empty, 0));
    const QString dir = c->getDevScreenshotDirectory();
    EXPECT_TRUE(dir.endsWith(QStringLiteral("/Kernova_Screenshots")));
    EXPECT_TRUE(dir.startsWith(qEnvironmentVariable("HOME")));
    // The directory has to exist once its path has been returned, even though each capture above
    // was refused and no picture was saved.
    EXPECT_TRUE(QFileInfo(dir).isDir());
}

}  // namespace

namespace {

TEST(OpenUrl, OnlyHttpsAddressesAreOpened)
{
    for (const char* ok : {"https://kernova.example/notes", "HTTPS://kernova.example"})
        EXPECT_TRUE(FontSettingsController::isOpenableAddress(QString::fromLatin1(ok))) << ok;
    for (const char* refused : {"http://kernova.example", "file:///etc/passwd", "/etc/passwd", "javascript:alert(1)",
                                "smb://host/share", "kernova.example", "https://", ""})
        EXPECT_FALSE(FontSettingsController::isOpenableAddress(QString::fromLatin1(refused))) << refused;
}

}  // namespace
