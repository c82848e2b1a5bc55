/*
 * Runs the download queue against the fixture's local server and checks which callbacks arrive, in
 * what order, and how many transfers overlap. Each test hands the queue a Recorder's callbacks,
 * enqueues requests and pumps events until the recorder or the server shows the expected progress.
 * Callbacks may come from other threads, so the event list is read directly only after stop() has
 * returned.
 */
#include "google/GoogleFontDownloadQueue.h"
#include "tests/google/GoogleTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

// Records the callbacks, from any thread.
struct Recorder {
    QMutex mutex;
    QStringList events;
    int finished = 0;

    // The lambdas keep a pointer to this recorder, so it must stay in place and outlive the queue;
    // the tests declare it first for that reason.
    Google::GoogleFontDownloadCallbacks callbacks()
    {
        Google::GoogleFontDownloadCallbacks c;
        c.onStarted = [this](const QString& f) { add("started " + f); };
        c.onDownloaded = [this](const QString& f, int row, const QString&, const QString& style) {
            add(QStringLiteral("downloaded %1 %2 %3").arg(f).arg(row).arg(style));
        };
        c.onFailed = [this](int row, const QString& f) { add(QStringLiteral("failed %1 %2").arg(f).arg(row)); };
        c.onFinished = [this](const QString& f, bool ok) {
            add(QStringLiteral("finished %1 %2").arg(f).arg(ok));
            // Locked only after add() has released the mutex, which is not recursive. Counting
            // last means that whoever sees the new count also finds the event in the list.
            QMutexLocker lock(&mutex);
            ++finished;
        };
        return c;
    }
    void add(const QString& e)
    {
        QMutexLocker lock(&mutex);
        events.append(e);
    }
    int finishedCount()
    {
        QMutexLocker lock(&mutex);
        return finished;
    }
};

class DownloadQueueTest : public GoogleTest {
protected:
    Google::GoogleFontDownloadRequest request(const QString& family, int priority = 0)
    {
        Google::GoogleFontDownloadRequest r;
        r.family = family;
        // The folder is lower case but the file name is not: "Slow" gives
        // ofl/slow/Slow-Regular.ttf, which the routes must match exactly.
        r.url = server->base() + "/raw/google/fonts/main/ofl/" + family.toLower() + "/" + family + "-Regular.ttf";
        r.alternateUrl = r.url;
        r.style = "Regular";
        r.priority = priority;
        return r;
    }
};

// The condition runs again on every pass, so any side effect in it repeats.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::yieldCurrentThread();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace

TEST_F(DownloadQueueTest, SixFamiliesRunAtMostFourAtATimeAndDuplicatesAreDropped)
{
    const QStringList families = {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta"};
    for (const QString& f : families) {
        Route r = ok(validFontBytes());
        // The delay keeps transfers open long enough to overlap.
        r.delayMs = 300;
        server->route("/raw/google/fonts/main/ofl/" + f.toLower() + "/" + f + "-Regular.ttf", r);
    }
    Recorder recorder;
    Google::GoogleFontDownloadQueue queue(recorder.callbacks());
    EXPECT_EQ(queue.workerCount(), 0);
    for (const QString& f : families) {
        queue.enqueue(request(f));
        queue.enqueue(request(f, 2));  // a duplicate while the first is pending
    }
    EXPECT_EQ(queue.workerCount(), 4);
    ASSERT_TRUE(waitFor([&] { return recorder.finishedCount() == 6; }));
    queue.stop();

    // Twelve calls to enqueue lead to six requests.
    EXPECT_EQ(server->requests().size(), 6);
    EXPECT_LE(server->maxInFlight(), 4);
    // Without a lower bound, a queue that ran one transfer at a time would pass too.
    EXPECT_GE(server->maxInFlight(), 2);
    for (const QString& f : families) {
        EXPECT_EQ(recorder.events.count("started " + f), 1) << f.toStdString();
        EXPECT_TRUE(recorder.events.contains("downloaded " + f + " -1 Regular")) << f.toStdString();
        EXPECT_TRUE(QFileInfo::exists(cacheFile(f + "-Regular.ttf")));
    }
}

TEST_F(DownloadQueueTest, FailureReportsTheRowAndReleasesTheFamily)
{
    Recorder recorder;
    Google::GoogleFontDownloadQueue queue(recorder.callbacks());
    // No route is set up for this family, so its download fails.
    auto r = request("Missing");
    r.row = 7;
    queue.enqueue(r);
    ASSERT_TRUE(waitFor([&] { return recorder.finishedCount() == 1; }));
    // Released once its callbacks and signal are done: the same family is
    // then accepted and tried again (a request while it is still held is dropped).
    ASSERT_TRUE(waitFor([&] {
        queue.enqueue(r);
        return recorder.finishedCount() >= 2;
    }));
    queue.stop();
    // Only the first attempt is compared, since the retries above append further events.
    EXPECT_EQ(recorder.events.mid(0, 3), QStringList({"started Missing", "failed Missing 7", "finished Missing 0"}));
}

TEST_F(DownloadQueueTest, StopCancelsARunningTransferAndJoins)
{
    Route slow = ok(validFontBytes());
    slow.delayMs = 60000;  // ten times the bound below
    server->route("/raw/google/fonts/main/ofl/slow/Slow-Regular.ttf", slow);
    Recorder recorder;
    auto queue = std::make_unique<Google::GoogleFontDownloadQueue>(recorder.callbacks());
    queue->enqueue(request("Slow"));
    // Waiting for the server to see the request makes stop() meet a running transfer, not a queued
    // one.
    ASSERT_TRUE(waitFor([&] { return server->requests().size() == 1; }));
    QElapsedTimer timer;
    timer.start();
    queue->stop();
    EXPECT_LT(timer.elapsed(), 6000);
    EXPECT_EQ(recorder.finishedCount(), 1);  // the worker ended its request before stop returned
    queue->enqueue(request("Other"));        // stopping is final
    queue.reset();
    EXPECT_EQ(server->requests().size(), 1);
}
