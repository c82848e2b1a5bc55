// The settings store as the controller reads it at construction and writes
// it on every accepted change: defaults, stored values, out-of-range and
// unparsable values; the setters' ranges, side effects and toasts; the toast
// timer; the autostart entry and the connection service's port.
#include "activation/FontActivator.h"
#include "settings/SettingsStore.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/FreePort.h"
#include "tests/support/WaitFor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>

using namespace Kernova::Test;
namespace keys = Kernova::Settings::keys;

namespace {

// One row of the reading table: what the store holds before the controller exists, what the
// property then reads, and what the store holds afterwards.
struct ReadCase {
    const char* key;
    QVariant storedValue;  // invalid: the key is absent
    const char* property;
    QVariant expected;
    QVariant storeAfter;   // invalid: the store keeps what it had
};

class SettingsStoreRead : public SettingsTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SettingsStoreRead, ConstructionReadsEveryKeyWithItsTreatment)
{
    const ReadCase& c = GetParam();
    // Has to come before makeController(), because the controller reads the store while it is
    // constructed. An absent key is really left out and not stored as empty.
    if (c.storedValue.isValid())
        store(c.key, c.storedValue);
    // Zero stands for no preview size from the configuration, so the built-in 36 applies; a later
    // test passes 48 instead.
    const auto controller = makeController(0);
    const QVariant value = controller->property(c.property);
    // Doubles are compared with a tolerance of a few rounding steps; the other kinds are compared
    // as they are.
    if (c.expected.typeId() == QMetaType::Double)
        EXPECT_DOUBLE_EQ(value.toDouble(), c.expected.toDouble()) << c.key;
    else
        EXPECT_EQ(value, c.expected) << c.key << " read " << value.toString().toStdString();
    // Shows whether construction corrected the store. For an absent key that must stay absent,
    // both sides are empty texts.
    const QVariant after = stored(c.key);
    if (c.storeAfter.isValid())
        EXPECT_EQ(after.toString(), c.storeAfter.toString()) << c.key;
    else
        EXPECT_EQ(after.toString(), c.storedValue.toString()) << c.key;
}

// Holds quotes, braces and commas, so the theme rows also check that such a text comes back
// unchanged.
const QString kCustomJson = QStringLiteral(R"({"name":"Sea","colors":{"canvas":"#001122"}})");

// Values out of range are not all treated alike. A scroll speed of 7.0 is held at 5.0 while the
// store keeps 7.0, and "fast" converts to 0 and so ends at the lower bound 0.5; 2.5, though within
// range, is replaced by 1.2 and written back. A cache limit of 10, 300 or "lots" falls back to 64
// and is written back. The preview size is the one key here that is written even when it was
// absent.
INSTANTIATE_TEST_SUITE_P(
    Keys, SettingsStoreRead,
    ::testing::Values(
        ReadCase{keys::ScrollSpeed, {}, "scrollSpeed", 1.2, {}},
        ReadCase{keys::ScrollSpeed, 3.0, "scrollSpeed", 3.0, {}},
        ReadCase{keys::ScrollSpeed, 2.5, "scrollSpeed", 1.2, 1.2},
        ReadCase{keys::ScrollSpeed, 7.0, "scrollSpeed", 5.0, {}},
        ReadCase{keys::ScrollSpeed, "fast", "scrollSpeed", 0.5, {}},
        ReadCase{keys::SmoothScrolling, {}, "smoothScrolling", true, {}},
        ReadCase{keys::SmoothScrolling, false, "smoothScrolling", false, {}},
        ReadCase{keys::MemoryCacheLimitMb, {}, "memoryCacheLimitMb", 64, {}},
        ReadCase{keys::MemoryCacheLimitMb, 200, "memoryCacheLimitMb", 200, {}},
        ReadCase{keys::MemoryCacheLimitMb, 10, "memoryCacheLimitMb", 64, 64},
        ReadCase{keys::MemoryCacheLimitMb, 300, "memoryCacheLimitMb", 64, 64},
        ReadCase{keys::MemoryCacheLimitMb, "lots", "memoryCacheLimitMb", 64, 64},
        ReadCase{keys::AutoClearGoogleCacheOnExit, {}, "autoClearGoogleCacheOnExit", false, {}},
        ReadCase{keys::AutoClearGoogleCacheOnExit, true, "autoClearGoogleCacheOnExit", true, {}},
        ReadCase{keys::EnableGoogleFonts, {}, "enableGoogleFonts", true, {}},
        ReadCase{keys::EnableGoogleFonts, false, "enableGoogleFonts", false, {}},
        ReadCase{keys::PersistentRestore, {}, "persistentRestore", true, {}},
        ReadCase{keys::PersistentRestore, false, "persistentRestore", false, {}},
        ReadCase{keys::DeactivateOnExit, {}, "deactivateOnExit", false, {}},
        ReadCase{keys::DeactivateOnExit, true, "deactivateOnExit", true, {}},
        ReadCase{keys::CloseToTray, {}, "closeToTray", true, {}},
        ReadCase{keys::CloseToTray, false, "closeToTray", false, {}},
        ReadCase{keys::DefaultDuration, {}, "defaultDuration", "today", {}},
        ReadCase{keys::DefaultDuration, "4h", "defaultDuration", "4h", {}},
        ReadCase{keys::MissingFontNotificationMode, {}, "missingFontNotificationMode", "toast", {}},
        ReadCase{keys::MissingFontNotificationMode, "none", "missingFontNotificationMode", "none", {}},
        ReadCase{keys::AutoActivateDocFonts, {}, "autoActivateDocFonts", false, {}},
        ReadCase{keys::AutoActivateDocFonts, true, "autoActivateDocFonts", true, {}},
        // Never read: the autostart entry decides.
        ReadCase{keys::WindowsStartupHelper, true, "windowsStartupHelper", false, {}},
        ReadCase{keys::ThemeMode, {}, "themeMode", "light", {}},
        ReadCase{keys::ThemeMode, "custom", "themeMode", "custom", {}},
        ReadCase{keys::ThemeCustomJson, {}, "customThemeJson", QString(), {}},
        ReadCase{keys::ThemeCustomJson, kCustomJson, "customThemeJson", kCustomJson, {}},
        ReadCase{keys::QuickLightName, {}, "quickLightName", "Light Minimalist", {}},
        ReadCase{keys::QuickLightName, "Pinky", "quickLightName", "Pinky", {}},
        ReadCase{keys::QuickLightJson, kCustomJson, "quickLightJson", kCustomJson, {}},
        ReadCase{keys::QuickDarkName, {}, "quickDarkName", "Dark Graphite", {}},
        ReadCase{keys::QuickDarkName, "Nord Frost", "quickDarkName", "Nord Frost", {}},
        ReadCase{keys::QuickDarkJson, kCustomJson, "quickDarkJson", kCustomJson, {}},
        ReadCase{keys::ShowSidebarGreeting, {}, "showSidebarGreeting", true, {}},
        ReadCase{keys::ShowSidebarGreeting, false, "showSidebarGreeting", false, {}},
        ReadCase{keys::DefaultPreviewSize, {}, "defaultPreviewSize", 36, 36},
        ReadCase{keys::DefaultPreviewSize, 72, "defaultPreviewSize", 72, {}},
        ReadCase{keys::DefaultPreviewSize, 500, "defaultPreviewSize", 36, 36},
        ReadCase{keys::DefaultPreviewSize, "big", "defaultPreviewSize", 36, 36},
        ReadCase{keys::AutoSyncFolders, {}, "autoSyncFolders", true, {}},
        ReadCase{keys::AutoSyncFolders, false, "autoSyncFolders", false, {}}));

TEST_F(SettingsTest, PreviewSizeComesFromConfigWhenTheStoreHasNone)
{
    {
        // With nothing stored, the configured 48 is used and also written to the store, so from
        // then on the store decides.
        const auto c = makeController(48);
        EXPECT_EQ(c->defaultPreviewSize(), 48);
        EXPECT_EQ(stored(keys::DefaultPreviewSize).toInt(), 48);
    }
    // A stored size that differs from config.json's is written there.
    store(keys::DefaultPreviewSize, 90);
    // Receives the size the controller writes to the configuration; it stays 0 if nothing is
    // written. The stored 90 wins over 48 and must arrive here.
    int written = 0;
    const auto c = makeController(48, &written);
    EXPECT_EQ(c->defaultPreviewSize(), 90);
    EXPECT_EQ(written, 90);
}

// One row of the setter table. The value given and the value stored can differ, because some
// setters bring a value into range first.
struct SetCase {
    const char* property;
    QVariant first;   // set before watching, to have a known current value
    QVariant value;
    const char* key;  // nullptr: held in memory only
    QVariant storeAfter;
    const char* toast;  // nullptr: no toast
};

class SettingsSetter : public SettingsTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(SettingsSetter, AcceptedValuesAreStoredSignalledAndToasted)
{
    const SetCase& c = GetParam();
    const auto controller = makeController(0);
    // Gives the property a known starting value where the row asks for one, such as 4 worker
    // threads; toasts raised by this are cleared before the real step.
    if (c.first.isValid())
        controller->setProperty(c.property, c.first);
    m_toasts.clear();
    // Finds the change signal through the property's own description, so one test body serves
    // properties with different signals.
    const QMetaProperty prop =
        controller->metaObject()->property(controller->metaObject()->indexOfProperty(c.property));
    QSignalSpy changed(controller.get(), prop.notifySignal());
    controller->setProperty(c.property, c.value);
    // Properties without a key are kept in memory only, so there is nothing to compare in the
    // store.
    if (c.key) {
        EXPECT_EQ(stored(c.key).toString(), c.storeAfter.toString()) << c.property;
    }
    // A row with a toast must also signal exactly once. A row without one makes no statement about
    // signals: a preview size of 300 does change the value, silently, while a scroll speed of
    // 1.205 changes nothing.
    if (c.toast) {
        EXPECT_EQ(changed.count(), 1) << c.property;
        EXPECT_EQ(m_toasts, QStringList{QString::fromUtf8(c.toast)}) << c.property;
    } else {
        EXPECT_TRUE(m_toasts.isEmpty()) << c.property << ": " << m_toasts.join('|').toStdString();
    }
    // The same value again does nothing at all.
    changed.clear();
    m_toasts.clear();
    // Writes back the value the property now has and not the one from the table, since that may
    // have been brought into range: after 0.3 the property holds 0.5, and it is 0.5 that must
    // count as no change.
    controller->setProperty(c.property, controller->property(c.property));
    EXPECT_EQ(changed.count(), 0) << c.property;
    EXPECT_TRUE(m_toasts.isEmpty()) << c.property;
}

// The setters hold values at their bounds: 0.3 becomes 0.5, a preview size of 300 becomes 180, and
// a cache limit of 10 becomes 32, although the same 10 read from the store gives 64. A scroll
// speed of 1.205 is too close to 1.2 to count as a change, so nothing is stored. "Popup" and
// "popup" are two different modes, so letter case matters here.
INSTANTIATE_TEST_SUITE_P(
    Setters, SettingsSetter,
    ::testing::Values(
        SetCase{"scrollSpeed", {}, 0.3, keys::ScrollSpeed, 0.5, "Catalog scroll speed set to 0.5x (Slow)"},
        SetCase{"scrollSpeed", {}, 4.0, keys::ScrollSpeed, 4.0, "Catalog scroll speed set to 4.0x (Fast)"},
        SetCase{"scrollSpeed", {}, 1.205, keys::ScrollSpeed, QVariant(), nullptr},
        SetCase{"memoryCacheLimitMb", {}, 200, keys::MemoryCacheLimitMb, 200, "Memory cache limit set to 200 MB"},
        SetCase{"memoryCacheLimitMb", {}, 10, keys::MemoryCacheLimitMb, 32, "Memory cache limit set to 32 MB"},
        SetCase{"defaultPreviewSize", {}, 300, keys::DefaultPreviewSize, 180, nullptr},
        SetCase{"missingFontNotificationMode", {}, "Popup", keys::MissingFontNotificationMode, "Popup",
                "Missing font alerts: Desktop notification"},
        SetCase{"missingFontNotificationMode", {}, "popup", keys::MissingFontNotificationMode, "popup",
                "Missing font alerts: Direct Window Pop-up"},
        SetCase{"duplicatePolicy", {}, "keep_ttf", nullptr, {}, "Duplicate resolution policy set to: KEEP_TTF"},
        SetCase{"workerThreads", 4, 33, nullptr, {}, nullptr},
        SetCase{"workerThreads", 4, 6, nullptr, {}, "Worker thread pool configured to 6 threads"},
        SetCase{"closeToTray", {}, false, keys::CloseToTray, false, "Close button exits application directly"},
        SetCase{"enableGoogleFonts", {}, false, keys::EnableGoogleFonts, false,
                "Google Fonts catalog disabled (100% Offline mode)"},
        SetCase{"defaultDuration", {}, "1h", keys::DefaultDuration, "1h",
                "Default timed activation duration set to: 1h"},
        SetCase{"showSidebarGreeting", {}, false, keys::ShowSidebarGreeting, false, nullptr},
        SetCase{"autoSyncFolders", {}, false, keys::AutoSyncFolders, false, "Automatic folder synchronization disabled"}));

TEST_F(SettingsTest, EveryStoredValueSurvivesANewController)
{
    {
        // This controller ends with the block, so the second one can know the values only from the
        // store.
        const auto c = makeController(0);
        c->setScrollSpeed(3.3);
        c->setMemoryCacheLimitMb(150);
        c->setDefaultDuration(QStringLiteral("session"));
        c->setDefaultPreviewSize(120);
        c->saveThemePreference(QStringLiteral("dark"));
        c->setQuickDarkTheme(QStringLiteral("Tokyo Night"), kCustomJson);
    }
    const auto c = makeController(0);
    EXPECT_DOUBLE_EQ(c->scrollSpeed(), 3.3);
    EXPECT_EQ(c->memoryCacheLimitMb(), 150);
    EXPECT_EQ(c->defaultDuration(), QStringLiteral("session"));
    EXPECT_EQ(c->defaultPreviewSize(), 120);
    EXPECT_EQ(c->themeMode(), QStringLiteral("dark"));
    EXPECT_EQ(c->quickDarkName(), QStringLiteral("Tokyo Night"));
    EXPECT_EQ(c->quickDarkJson(), kCustomJson);
}

// A toast carries its kind; one given none takes it from its words.
TEST_F(SettingsTest, ToastsCarryAKind)
{
    const auto c = makeController(0);
    struct Case {
        const char* text;
        const char* kind;
        const char* expected;
    };
    // Without a kind the words decide: "restored" gives success, "failed" gives warning, and a
    // text with neither is info. A kind that is given wins over the words, as "Nothing failed
    // here" shows.
    const Case cases[] = {
        {"Library restored", "", "success"},
        {"Restore failed: the file is damaged", "", "warning"},
        {"Download URL not available.", "", "info"},
        {"Check failed: no service", "warning", "warning"},
        {"Nothing failed here", "success", "success"},
    };
    for (const Case& k : cases) {
        c->triggerToast(QString::fromUtf8(k.text), QString::fromUtf8(k.kind));
        EXPECT_EQ(c->toastKind(), QString::fromUtf8(k.expected)) << k.text;
    }
}

// One timer for all toasts: a toast shown while another is up stays for the
// full time.
TEST_F(SettingsTest, ANewerToastStaysUpForTheFullTime)
{
    const auto c = makeController(0);
    QElapsedTimer clock;
    clock.start();
    c->triggerToast(QStringLiteral("first"));
    // The waiting keeps this thread handling events, so the toast timer can run meanwhile.
    ASSERT_TRUE(waitFor([&] { return clock.elapsed() >= 2000; }, 3000));
    c->triggerToast(QStringLiteral("second"));
    QElapsedTimer second;
    second.start();
    // The first toast's time is up after 1.5 s more; the second still shows.
    ASSERT_TRUE(waitFor([&] { return second.elapsed() >= 1800; }, 3000));
    EXPECT_TRUE(c->showToast());
    ASSERT_TRUE(waitFor([&] { return !c->showToast(); }, 3000));
    // The clock starts just after the toast is shown, so it can read slightly less than the
    // toast's full time; the 50 ms allow for that.
    EXPECT_GE(second.elapsed(), FontSettingsController::kToastMs - 50);
    EXPECT_EQ(c->toastMessage(), QStringLiteral("second"));
}

TEST_F(SettingsTest, LaunchAtLoginWritesAndRemovesTheAutostartEntry)
{
    const QString entry = QString::fromStdString(FontActivator::startupEntryPath());
    // Fatal, so that the test goes no further unless the entry lies under the configuration folder
    // set for the run; otherwise it would write and delete in another autostart folder.
    ASSERT_TRUE(entry.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/")));
    {
        const auto c = makeController(0);
        EXPECT_FALSE(c->windowsStartupHelper());
        c->setWindowsStartupHelper(true);
        EXPECT_EQ(m_toasts, QStringList{QStringLiteral("Launch at login in system tray enabled")});
    }
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The newline is part of the check: the option has to be the last thing on its line.
    EXPECT_TRUE(file.readAll().contains(" --startup\n"));
    file.close();
    // A new controller finds the setting through the entry on disk, and turning it off has to
    // remove that file.
    const auto c = makeController(0);
    EXPECT_TRUE(c->windowsStartupHelper());
    c->setWindowsStartupHelper(false);
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(c->windowsStartupHelper());
}

TEST_F(SettingsTest, AFailedAutostartWriteSaysSo)
{
    // A file where the autostart folder should be: nothing can be written.
    const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart");
    // The folder may be there from an earlier test, and a file cannot be created under its name
    // until it is gone.
    QDir(folder).removeRecursively();
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const auto c = makeController(0);
    c->setWindowsStartupHelper(true);
    // Removed before the checks, so that a failing one does not leave the blocking file behind for
    // the tests that follow.
    QFile::remove(folder);
    // The setting must show what was achieved and not what was asked for.
    EXPECT_FALSE(c->windowsStartupHelper());
    ASSERT_EQ(m_toasts.size(), 1);
    EXPECT_TRUE(m_toasts.first().startsWith(QStringLiteral("Could not enable launch at login")));
}

TEST_F(SettingsTest, PortChangesRestartTheLoopbackService)
{
    // Declared before the controller and so destroyed after it; the controller holds only a
    // pointer to it.
    LoopbackService service;
    const auto c = makeController(0);
    c->setConnectionService(&service);
    EXPECT_FALSE(c->isIpcRunning()) << "handing the service over starts nothing";
    // Port 0 lets the system choose a free port, so this start cannot collide with another
    // program.
    ASSERT_TRUE(service.start(0, nullptr));
    EXPECT_TRUE(c->isIpcRunning());
    QSignalSpy status(c.get(), &FontSettingsController::ipcStatusChanged);
    // Both ports are refused without a word: the port stays at the default 48850, with no signal
    // and no toast.
    for (const int ignored : {80, 65535}) {
        c->setIpcPort(ignored);
        EXPECT_EQ(c->ipcPort(), 48850);
    }
    EXPECT_EQ(status.count(), 0);
    EXPECT_TRUE(m_toasts.isEmpty());

    // A port nobody holds just now (the system's pick, let go at once): a
    // fixed one may be held by another program or another run of the suite.
    const int freePort = Kernova::Test::freeLoopbackPort();
    ASSERT_GT(freePort, 0);
    // Setting the port already in use would not count as a change, and the restart checked below
    // would not happen.
    ASSERT_NE(freePort, c->ipcPort());
    c->setIpcPort(freePort);
    EXPECT_TRUE(c->isIpcRunning());
    EXPECT_EQ(service.port(), freePort);
    EXPECT_EQ(status.count(), 1);
    EXPECT_EQ(m_toasts, QStringList{QStringLiteral("Restarted background connection service")});

    // A port someone else holds: the toast tells the truth.
    QTcpServer taken;
    // This server goes on listening during the change, so the service cannot take the port. The
    // old one has been given up by then, which is why the service is not running afterwards.
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    m_toasts.clear();
    c->setIpcPort(taken.serverPort());
    EXPECT_FALSE(c->isIpcRunning());
    ASSERT_EQ(m_toasts.size(), 1);
    EXPECT_TRUE(m_toasts.first().startsWith(QStringLiteral("Background connection service could not start: ")))
        << m_toasts.first().toStdString();
}

TEST_F(SettingsTest, PingCountsTheConnectedApplications)
{
    LoopbackService service;
    const auto c = makeController(0);
    // No service has been handed over yet, and that must be answered like a stopped one.
    c->testPing();
    EXPECT_EQ(c->lastPingResult(), QStringLiteral("Service Inactive"));
    ASSERT_TRUE(service.start(0, nullptr));
    c->setConnectionService(&service);
    QTcpSocket a;
    QTcpSocket b;
    a.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(service.port()));
    b.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(service.port()));
    // A connection counts only once the service has accepted it, which needs events to be handled
    // here; a ping sent straight after connecting could report fewer than two.
    ASSERT_TRUE(waitFor([&] { return service.connectedClientCount() == 2; }, 5000));
    m_toasts.clear();
    c->testPing();
    EXPECT_EQ(c->lastPingResult(), QStringLiteral("Active · 2 Applications Connected"));
    EXPECT_EQ(m_toasts, QStringList{QStringLiteral("Connection Service: Active (2 applications connected)")});
}

TEST_F(SettingsTest, RestartGoesBackToTheStoredPort)
{
    // The connector server starts on the stored port; a restart from the
    // settings must not move it to the default one.
    QTcpServer probe;
    // Lets the system pick a free port and closes it again at once, so that the service can take
    // the same number later.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int stored = probe.serverPort();
    probe.close();
    // Stored before the controller is created, so that the port is there when the controller looks
    // for it.
    QSettings(QStringLiteral("Kernova"), QStringLiteral("Kernova")).setValue(QStringLiteral("ipcPort"), stored);
    LoopbackService service;
    const auto c = makeController(0);
    c->setConnectionService(&service);
    EXPECT_EQ(c->ipcPort(), stored);
    // The service was never started in this test, so the restart also has to work as a first
    // start, and on the stored port.
    c->restartIpcServer();
    EXPECT_TRUE(c->isIpcRunning());
    EXPECT_EQ(service.port(), stored);
    // The port would otherwise stay in the store, and tests that expect the default one would
    // fail.
    QSettings(QStringLiteral("Kernova"), QStringLiteral("Kernova")).remove(QStringLiteral("ipcPort"));
}

}  // namespace
