#include "google/GoogleFontDownloadQueue.h"
#include "google/GoogleRowDownloads.h"
#include "google/OfflineState.h"
#include "tests/google/GoogleTestSupport.h"
#include "tests/google/SilentHost.h"
#include "tests/support/WaitFor.h"

#include <map>
#include <vector>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

void pointEndpointsAt(const QString& base)
{
    Google::GoogleEndpoints e;
    e.metadataBase = base + "/meta";
    e.rawBase = base + "/raw";
    e.cdnBase = base + "/cdn";
    e.cssBase = base + "/css";
    e.staticBase = base + "/static";
    Google::GoogleEndpoints::setCurrent(e);
}

class OfflineTest : public GoogleTest {
protected:
    QString url(const QString& base, const QString& family) const
    {
        return base + "/raw/google/fonts/main/ofl/" + family.toLower() + "/" + family + "-Regular.ttf";
    }
    QString resolve(const QString& base, const QString& family)
    {
        QString out;
        offGuiThread([&] { out = Google::resolveFontPath(url(base, family), {}, family, "Regular"); });
        return out;
    }
    // Fails families one after another on the silent host until the run
    // counts as offline; returns how many it took.
    int goOffline(SilentHost& host)
    {
        pointEndpointsAt(host.base());
        int families = 0;
        while (!Google::offlineState().isOffline() && families < 20)
            EXPECT_TRUE(resolve(host.base(), QStringLiteral("Lost%1").arg(++families)).isEmpty());
        return families;
    }
};

}  // namespace

// A run of transfers without an answer is offline; afterwards a family that
// failed is not fetched again and a family never tried gets one attempt; the
// first answer of the network lifts it and the failed family downloads.
TEST_F(OfflineTest, FailedFamiliesWaitForTheNetwork)
{
    SilentHost host;
    const int families = goOffline(host);
    ASSERT_TRUE(Google::offlineState().isOffline());
    EXPECT_LE(families, 4);  // a family tries several addresses

    const int before = host.total();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(resolve(host.base(), "Lost1").isEmpty());
    EXPECT_EQ(host.total(), before);  // no new attempt

    EXPECT_TRUE(resolve(host.base(), "Fresh").isEmpty());
    const int freshAttempts = host.countContaining("Fresh");
    EXPECT_GT(freshAttempts, 0);
    EXPECT_TRUE(resolve(host.base(), "Fresh").isEmpty());
    EXPECT_EQ(host.countContaining("Fresh"), freshAttempts);

    // The network is back: a new family's download is answered.
    pointGoogleEndpointsAt(*server);
    server->route(rawTarget("ofl/lost1/Lost1-Regular.ttf"), ok(validFontBytes()));
    server->route(rawTarget("ofl/back/Back-Regular.ttf"), ok(validFontBytes()));
    EXPECT_TRUE(resolve(server->base(), "Lost1").isEmpty());  // still waits
    EXPECT_EQ(server->requests().size(), 0);
    EXPECT_FALSE(resolve(server->base(), "Back").isEmpty());
    EXPECT_FALSE(Google::offlineState().isOffline());
    EXPECT_FALSE(resolve(server->base(), "Lost1").isEmpty());
}

// Answers of any status are a network: a run of "not found" is never offline.
TEST_F(OfflineTest, ServerErrorsAreNotOffline)
{
    for (int i = 0; i < 2 * Google::OfflineState::kOfflineRun; ++i)
        EXPECT_TRUE(resolve(server->base(), QStringLiteral("Missing%1").arg(i)).isEmpty());
    EXPECT_FALSE(Google::offlineState().isOffline());
    EXPECT_EQ(Google::downloadFinishedToast("Missing1", false), "Failed to download Missing1");
}

// Offline, the notice is given once; a family the user retries reports its
// own failure again; the retry may reach the network; toggling the switch
// forgets everything.
TEST_F(OfflineTest, OneNoticeAndRetries)
{
    SilentHost host;
    goOffline(host);
    EXPECT_EQ(Google::downloadFinishedToast("Lost1", false), Google::OfflineState::offlineNotice());
    EXPECT_EQ(Google::downloadFinishedToast("Lost2", false), "");
    EXPECT_EQ(Google::downloadFinishedToast("Lost1", false), "");
    EXPECT_EQ(Google::downloadFinishedToast("Lost1", true), "Downloaded Lost1 successfully");

    const int before = host.countContaining("Lost1");
    Google::forgetFailuresForRetry(url(host.base(), "Lost1"), {}, "Lost1");
    EXPECT_TRUE(resolve(host.base(), "Lost1").isEmpty());
    EXPECT_GT(host.countContaining("Lost1"), before);
    EXPECT_EQ(Google::downloadFinishedToast("Lost1", false), "Failed to download Lost1");
    EXPECT_EQ(Google::downloadFinishedToast("Lost1", false), "");

    Google::offlineState().reset();
    EXPECT_FALSE(Google::offlineState().isOffline());
    EXPECT_TRUE(Google::offlineState().mayAttempt("Lost2"));
}

// Offline, previews ask for no micro subset: the whole file's download is a
// family's one attempt.
TEST_F(OfflineTest, NoMicroSubsetsWhileOffline)
{
    SilentHost host;
    goOffline(host);
    const int before = host.total();
    QString subset;
    offGuiThread([&] { subset = Google::fetchGoogleMicroSubset("Preview Sans", "Regular", "Hello"); });
    EXPECT_TRUE(subset.isEmpty());
    EXPECT_EQ(host.total(), before);
}

// The program's path: cards ask the download queue again and again while
// the user scrolls and searches; each family is fetched at most once, and
// shown as downloading once, while every card asking still hears it failed.
TEST_F(OfflineTest, ScrollingOfflineAttemptsEachFamilyOnce)
{
    SilentHost host;
    pointEndpointsAt(host.base());
    std::atomic<int> finished{0};
    QMutex countsMutex;
    std::map<QString, int> started;
    std::map<QString, int> failed;
    Google::GoogleFontDownloadCallbacks callbacks;
    callbacks.onFinished = [&](const QString&, bool) { ++finished; };
    callbacks.onStarted = [&](const QString& family) {
        QMutexLocker lock(&countsMutex);
        ++started[family];
    };
    callbacks.onFailed = [&](int, const QString& family) {
        QMutexLocker lock(&countsMutex);
        ++failed[family];
    };
    Google::GoogleFontDownloadQueue queue(callbacks);
    const QStringList families = {"Ash", "Birch", "Cedar", "Elm", "Fir", "Hazel", "Larch", "Maple", "Oak", "Yew"};
    int asked = 0;
    for (int pass = 0; pass < 4; ++pass) {
        for (const QString& family : families) {
            Google::GoogleFontDownloadRequest r;
            r.family = family;
            r.url = url(host.base(), family);
            r.style = "Regular";
            queue.enqueue(r);
            ++asked;
            ASSERT_TRUE(waitFor([&] { return finished.load() == asked; }, 20000)) << family.toStdString();
        }
    }
    EXPECT_TRUE(Google::offlineState().isOffline());
    for (const QString& family : families) {
        // One attempt: the address and its mirror, each asked twice (the
        // network layer repeats a request whose connection closed before
        // any answer); a second attempt would make it eight.
        EXPECT_LE(host.countContaining("/" + family + "-"), 4) << family.toStdString();
        EXPECT_GT(host.countContaining("/" + family + "-"), 0) << family.toStdString();
        QMutexLocker lock(&countsMutex);
        EXPECT_EQ(started[family], 1) << family.toStdString();
        EXPECT_EQ(failed[family], 4) << family.toStdString();
    }
}

// Listeners hear each change of the offline state once, whoever caused it,
// and nothing after they are removed.
TEST(OfflineStateListeners, HearEachChangeOnce)
{
    Google::OfflineState state;
    std::vector<bool> heard;
    const int id = state.addListener([&](bool offline) { heard.push_back(offline); });

    for (int i = 0; i < Google::OfflineState::kOfflineRun - 1; ++i)
        state.noteNoAnswer();
    EXPECT_TRUE(heard.empty()) << "a run shorter than the offline run is not offline";
    state.noteNoAnswer();
    state.noteNoAnswer();  // still offline: no second news
    EXPECT_EQ(heard, (std::vector<bool>{true}));

    state.noteAnswer();
    state.noteAnswer();
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));

    state.reset();  // online already: nothing changes
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    for (int i = 0; i < Google::OfflineState::kOfflineRun; ++i)
        state.noteNoAnswer();
    state.reset();  // the settings switch while offline
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true, false}));

    state.removeListener(id);
    for (int i = 0; i < Google::OfflineState::kOfflineRun; ++i)
        state.noteNoAnswer();
    EXPECT_EQ(heard.size(), 4u);
}
