// The real program on a display with a loopback cloud service configured
// ("Service/Host" 127.0.0.1, plain http, which only a loopback host may use):
// the Sync & Backup tab pushes the library, lists the snapshots with their
// badges, compares one in the dialog and restores it, merged in the light
// theme and clean in the dark theme, up to the restore report. Pictures are
// kept in the build folder; QML warnings fail the run.
#include "backup/BackupContainer.h"
#include "library/organisation/CollectionStore.h"
#include "tests/app/ProgramScreens.h"
#include "tests/google/LoopbackServer.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;
using namespace Kernova::Test;

namespace {

constexpr const char* kPresented = "Main application window presented to user smoothly.";
constexpr const char* kRestored = "LibraryBackupManager::applyBackupJson: restored";

// The snapshot another computer pushed: one collection the local library
// lacks.
QByteArray remoteArchive()
{
    const std::string packed = Kernova::Backup::packContainer(R"({"manifest":{"deviceName":"Studio Mac"},
        "collections":[{"id":"remote-board","name":"Remote Moodboard","fonts":[{"ps":"DejaVuSans"}]}]})");
    return QByteArray(packed.data(), static_cast<qsizetype>(packed.size()));
}

std::vector<std::string> collectionNames()
{
    CollectionStore store(catalogueFolder());
    if (!store.load())
        return {};
    std::vector<std::string> names;
    for (const auto& c : store.getCollections())
        names.push_back(c.name);
    std::sort(names.begin(), names.end());
    return names;
}

bool requested(const LoopbackServer& service, const QString& start)
{
    const QStringList all = service.requests();
    return std::any_of(all.begin(), all.end(), [&](const QString& r) { return r.startsWith(start); });
}

// The Sync & Backup tab of the settings window, from the title bar's gear;
// the library window before it opened.
QImage openSyncTab(const fs::path& shots, const std::string& theme)
{
    const QImage start = settledScreen(shots / ("cloud-start-" + theme + ".png"));
    EXPECT_TRUE(clickAt("KERNOVA_SETTINGS_GEAR_POINT", 1466, 120));
    settledScreen(shots / ("cloud-settings-" + theme + ".png"));
    EXPECT_TRUE(clickAt("KERNOVA_SYNC_TAB_POINT", 543, 493));
    settledScreen(shots / ("cloud-tab-" + theme + ".png"));
    return start;
}

// "Done" on the restore report, then the settings window closed: the
// library window.
QImage closeReportAndSettings(const fs::path& file)
{
    EXPECT_TRUE(clickAt("KERNOVA_REPORT_DONE_POINT", 1215, 779));
    settledScreen(file);
    EXPECT_TRUE(clickAt("KERNOVA_SETTINGS_CLOSE_POINT", 1421, 236));
    return settledScreen(file);
}

// Whether the sidebar shows a collection in its row `row` (0 is the first):
// anything but the sidebar's ground where the row's name is drawn.
bool collectionRowShown(const QImage& screen, int row)
{
    const QRect name(300, 576 + 28 * row, 160, 17);
    const QRgb ground = screen.pixel(name.left(), name.top());
    for (int y = name.top(); y <= name.bottom(); ++y)
        for (int x = name.left(); x <= name.right(); ++x)
            if (screen.pixel(x, y) != ground)
                return true;
    return false;
}

// "Inspect & Restore" on the second snapshot row, a strategy, "Apply".
void inspectAndRestore(const fs::path& shots, const std::string& theme, bool clean)
{
    EXPECT_TRUE(clickAt("KERNOVA_INSPECT_POINT", 1346, 539));
    settledScreen(shots / ("cloud-diff-" + theme + ".png"));
    if (clean)
        EXPECT_TRUE(clickAt("KERNOVA_CLEAN_CHOICE_POINT", 959, 659));
    else
        EXPECT_TRUE(clickAt("KERNOVA_MERGE_CHOICE_POINT", 959, 593));
    settledScreen(shots / ("cloud-diff-chosen-" + theme + ".png"));
    EXPECT_TRUE(clickAt("KERNOVA_APPLY_POINT", 1215, 732));
}

TEST(CloudProgram, PushListCompareAndRestoreMergedAndClean)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    const fs::path library = makeTempDir("cloud-library");
    const fs::path font = library / "DejaVuSans.ttf";
    fs::copy_file(fixturePath("fonts/DejaVuSans.ttf"), font);
    ASSERT_TRUE(storeFonts({font}));
    {
        CollectionStore store(catalogueFolder());
        ASSERT_FALSE(store.mergeCollection("local-brand", "Local Brand", "folder", "#ea580c", "").empty());
    }

    const QByteArray archive = remoteArchive();
    const QByteArray sum = QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex();
    LoopbackServer service;
    const auto snapshot = [&](int id, const char* device, const char* when, const QByteArray& checksum) {
        return QByteArray(R"({"id":)") + QByteArray::number(id) + R"(,"device_name":")" + device +
               R"(","created_at":")" + when + R"(","checksum_sha256":")" + checksum + R"(","collections_count":1})";
    };
    const QByteArray remote = snapshot(7, "Studio Mac", "2026-03-05T14:07:00Z", sum);
    service.route(QStringLiteral("/api/v1/sync/list"), {200, R"({"success":true,"backups":[)" + remote + "]}"});
    service.route(QStringLiteral("/api/v1/sync/latest"), {200, R"({"success":true,"has_backup":false})"});
    service.route(QStringLiteral("/api/v1/sync/download/7"), {200, archive});
    service.route(QStringLiteral("/api/v1/sync/push"),
                  {200, R"({"success":true,"backup":{"id":8,"checksum_sha256":"8888"}})"});
    setSetting("Service/Host", QStringLiteral("127.0.0.1"));
    setSetting("Service/Port", service.port());
    setSetting("Service/UseTls", false);
    setSetting("CloudSync/AccountEmail", QStringLiteral("me@example.com"));
    setSetting("CloudSync/Enabled", true);
    setSetting("Theme/Mode", QStringLiteral("light"));
    const fs::path shots = fs::path(KERNOVA_SCREENSHOT_DIR);

    {
        const Installation inst;
        const std::unique_ptr<QProcess> program = inst.start({}, "xcb");
        ASSERT_TRUE(inst.waitForLog(kPresented, 0)) << inst.log();
        // At start, with sync on and an account, the snapshots are listed.
        ASSERT_TRUE(waitFor([&] { return requested(service, "/api/v1/sync/list?"); }, 60000)) << inst.log();
        const QImage start = openSyncTab(shots, "light");

        // Push: the archive goes up, and the list that follows has this
        // computer's snapshot on top.
        service.route(QStringLiteral("/api/v1/sync/list"),
                      {200, R"({"success":true,"backups":[)" + snapshot(8, "This Computer", "2026-03-06T09:30:00Z", "8888") +
                                "," + remote + "]}"});
        service.resetCounters();
        ASSERT_TRUE(clickAt("KERNOVA_PUSH_POINT", 1354, 404));
        ASSERT_TRUE(waitFor([&] { return service.requestCount(QStringLiteral("/api/v1/sync/push")) == 1; }, 60000));
        ASSERT_TRUE(waitFor([&] { return requested(service, "/api/v1/sync/list?"); }, 60000));
        settledScreen(shots / "cloud-pushed-light.png");

        // Merge: the local collection stays beside the snapshot's.
        inspectAndRestore(shots, "light", false);
        ASSERT_TRUE(inst.waitForLog(kRestored, 0)) << inst.log();
        settledScreen(shots / "cloud-report-merge-light.png");
        // Back in the library, the sidebar lists the collection the merge
        // brought.
        ASSERT_TRUE(collectionRowShown(start, 0));
        ASSERT_FALSE(collectionRowShown(start, 1));
        const QImage afterwards = closeReportAndSettings(shots / "cloud-library-merged-light.png");
        EXPECT_TRUE(collectionRowShown(afterwards, 1));
        quitAndExpectCleanExit(*program);
        expectCleanProgramLog(inst.log());
        EXPECT_EQ(collectionNames(), (std::vector<std::string>{"Local Brand", "Remote Moodboard"}));
    }

    setSetting("Theme/Mode", QStringLiteral("dark"));
    {
        CollectionStore store(catalogueFolder());
        ASSERT_TRUE(store.load());
        ASSERT_FALSE(store.mergeCollection("later", "Added Later", "folder", "#ea580c", "").empty());
    }
    const Installation inst;
    service.resetCounters();
    const std::unique_ptr<QProcess> program = inst.start({}, "xcb");
    ASSERT_TRUE(inst.waitForLog(kPresented, 0)) << inst.log();
    // The snapshots are listed once the window shows; the same account
    // confirmed is offered the newest backup archive of it the first start
    // left (the account check runs once the window shows), which is declined.
    ASSERT_TRUE(waitFor([&] { return requested(service, "/api/v1/sync/list?"); }, 60000)) << inst.log();
    ASSERT_TRUE(inst.waitForLog("A backup archive of this account was found and is offered.", 0)) << inst.log();
    settledScreen(shots / "cloud-offer-dark.png");
    ASSERT_TRUE(clickAt("KERNOVA_OFFER_SKIP_POINT", 734, 817));
    const QImage start = openSyncTab(shots, "dark");
    // Clean: the library becomes the snapshot's.
    inspectAndRestore(shots, "dark", true);
    ASSERT_TRUE(inst.waitForLog(kRestored, 0)) << inst.log();
    settledScreen(shots / "cloud-report-clean-dark.png");
    ASSERT_TRUE(collectionRowShown(start, 2));
    const QImage afterwards = closeReportAndSettings(shots / "cloud-library-clean-dark.png");
    EXPECT_TRUE(collectionRowShown(afterwards, 0));
    EXPECT_FALSE(collectionRowShown(afterwards, 1));
    EXPECT_FALSE(collectionRowShown(afterwards, 2));
    quitAndExpectCleanExit(*program);
    expectCleanProgramLog(inst.log());
    EXPECT_EQ(collectionNames(), std::vector<std::string>{"Remote Moodboard"});
    // Every request went to the service's interface (the update check
    // shares its address).
    for (const QString& r : service.requests())
        EXPECT_TRUE(r.startsWith(QStringLiteral("/api/v1/"))) << r.toStdString();
}

}  // namespace
