/*
 * Exercises a background worker that renders specimen pictures for the rows of a scrolled list and
 * stores them in a database. Rows are queued through updateVisibleViewport, and because rendering
 * happens on another thread, the tests poll with waitFor before comparing the fake renderer's call
 * log with the stored count. Where the order of events matters, the renderer is held while the
 * queue is changed and released afterwards. Exact store counts are read after stop(), since a
 * partly filled batch is written only when the worker's loop ends.
 */
#include "render/FontColorImageProvider.h"
#include "render/SpecimenWarmupWorker.h"
#include "tests/render/ProviderTestSupport.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

class WarmupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = makeTempDir("warmup");
        fonts = QString::fromStdString(makeTempDir("warmfonts").string());
        db = std::make_unique<SpecimenDatabase>(folder);
        // A fatal failure here makes gtest skip the test body, so no test runs with the worker
        // still null.
        ASSERT_TRUE(db->initialize());
        worker = std::make_unique<SpecimenWarmupWorker>(db.get(), renderer.function());
    }
    // The worker holds a raw pointer to the database and a callable taken from the renderer, so it
    // goes first, while both are still alive.
    void TearDown() override { worker.reset(); }

    // Rows first..last, each with a small file of its own (the renderer is
    // a stand-in, so any file will do).
    QList<SpecimenWarmupRequest> rows(int first, int last)
    {
        QList<SpecimenWarmupRequest> list;
        for (int r = first; r <= last; ++r) {
            SpecimenWarmupRequest req;
            req.filePath = fonts + QStringLiteral("/row%1.ttf").arg(r);
            QFile f(req.filePath);
            // A file that already exists is left alone, so a test may ask for the same rows twice,
            // as the text change test does.
            if (!f.exists() && f.open(QIODevice::WriteOnly))
                f.write("x");
            list.append(req);
        }
        return list;
    }

    // The queue can be empty while the last picture is still being made, hence the second
    // condition.
    bool idle() { return worker->pendingJobCount() == 0 && !worker->isBusy(); }

    std::filesystem::path folder;
    QString fonts;
    std::unique_ptr<SpecimenDatabase> db;
    FakeRenderer renderer;
    std::unique_ptr<SpecimenWarmupWorker> worker;
};

// Reverses the naming in rows(): "/tmp/row100.ttf" has the base name "row100", and dropping three
// characters leaves 100.
int rowOf(const QString& path)
{
    return QFileInfo(path).completeBaseName().mid(3).toInt();
}

TEST_F(WarmupTest, VisibleRowsAreRenderedBeforeMarginRows)
{
    renderer.hold();  // everything is queued before the first render ends
    // Rows 100 to 120 are the 21 visible ones; 80 to 99 and 121 to 140 are the margins of 20 on
    // either side, 61 in all. The last argument is the row number of the first list entry.
    worker->updateVisibleViewport(100, 120, rows(80, 140), 20, 20, 80);
    renderer.release();
    ASSERT_TRUE(waitFor([&] { return renderer.calls() == 61; }, 20000));
    const QStringList order = renderer.paths();
    // The first job may be taken before the queue is whole, never after:
    // from then on every visible row precedes every margin row.
    int lastVisible = -1, firstMargin = int(order.size());
    // firstMargin starts at the list's size, which stands for "none seen yet", so only the first
    // margin row sets it. lastVisible is overwritten by each visible row and ends at the last one.
    for (int i = 0; i < order.size(); ++i) {
        const int row = rowOf(order[i]);
        if (row >= 100 && row <= 120)
            lastVisible = i;
        else if (firstMargin == order.size())
            firstMargin = i;
    }
    EXPECT_LT(lastVisible, firstMargin);
    // Batches of five are written as they fill, the rest when the loop ends.
    ASSERT_TRUE(waitFor([&] { return db->count() == 60; }));
    // Sixty-one pictures make twelve full batches and one left over, which reaches the database
    // only through this stop().
    worker->stop();
    EXPECT_EQ(db->count(), 61);
}

TEST_F(WarmupTest, ScrollingAwayDropsRowsNoLongerAsked)
{
    renderer.hold();
    worker->updateVisibleViewport(0, 9, rows(0, 9), 0, 0, 0);
    // The first row must be inside the renderer before the viewport moves. Otherwise the new
    // viewport could replace all ten rows and the total would be 3 instead of 1 + 3.
    ASSERT_TRUE(waitFor([&] { return renderer.calls() == 1; }));
    worker->updateVisibleViewport(500, 502, rows(500, 502), 0, 0, 500);
    renderer.release();
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    worker->stop();
    // The job already rendering, then only the new rows.
    EXPECT_EQ(renderer.calls(), 4);
    for (const QString& p : renderer.paths().mid(1))
        EXPECT_GE(rowOf(p), 500) << p.toStdString();
}

TEST_F(WarmupTest, ATextChangeStoresNothingRenderedForTheOldText)
{
    renderer.hold();
    worker->updateVisibleViewport(0, 2, rows(0, 2), 0, 0, 0);
    ASSERT_TRUE(waitFor([&] { return renderer.calls() == 1; }));
    // The change arrives while row 0 is being rendered. The call count staying at 1 shows that
    // rows 1 and 2 were dropped from the queue, and the empty database shows that the finished
    // picture of row 0 was thrown away.
    worker->setPreviewText(QStringLiteral("Another, longer text"));
    renderer.release();
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    worker->stop();
    EXPECT_EQ(renderer.calls(), 1);
    EXPECT_EQ(db->count(), 0);

    // The same text again changes nothing; the rows asked again render.
    worker->setPreviewText(QStringLiteral("Another, longer text"));
    worker->updateVisibleViewport(0, 2, rows(0, 2), 0, 0, 0);
    // The call count rises when a render begins, as the held renders show, so idle() is needed too
    // before the results are complete. Four is the one discarded render plus three new ones.
    ASSERT_TRUE(waitFor([&] { return renderer.calls() == 4 && idle(); }));
    worker->stop();
    EXPECT_EQ(db->count(), 3);
    EXPECT_EQ(renderer.texts().constLast(), QStringLiteral("Another, longer text"));
}

TEST_F(WarmupTest, ADisabledWorkerRendersNothingAndKeepsItsJobs)
{
    worker->setEnabled(false);
    worker->updateVisibleViewport(0, 1, rows(0, 1), 0, 0, 0);
    worker->setEnabled(true);
    ASSERT_TRUE(waitFor([&] { return renderer.calls() == 2 && idle(); }));
    worker->stop();
    EXPECT_EQ(db->count(), 2);

    worker->setEnabled(false);
    worker->updateVisibleViewport(5, 6, rows(5, 6), 0, 0, 5);
    EXPECT_FALSE(worker->isBusy());
    EXPECT_EQ(worker->pendingJobCount(), 2);
    EXPECT_EQ(renderer.calls(), 2);
    // The worker was stopped above and no further viewport follows, so enabling it has to be
    // enough to start on the two waiting jobs.
    worker->setEnabled(true);
    ASSERT_TRUE(waitFor([&] { return renderer.calls() == 4; }));
}

TEST_F(WarmupTest, PicturesWithoutInkAreNotStored)
{
    // Set before anything is queued, so that the very first picture is affected. All six rows are
    // still rendered; only the storing is skipped.
    renderer.inkless = true;
    worker->updateVisibleViewport(0, 5, rows(0, 5), 0, 0, 0);
    ASSERT_TRUE(waitFor([&] { return renderer.calls() == 6 && idle(); }));
    worker->stop();
    EXPECT_EQ(db->count(), 0);
}

TEST_F(WarmupTest, WebAddressesAreDoneWithoutRendering)
{
    SpecimenWarmupRequest web;
    // The scheme is in capitals, so recognising it must not depend on case. The job still has to
    // leave the queue, or idle() would never hold.
    web.filePath = QStringLiteral("HTTPS://fonts.example.org/A.ttf");
    worker->updateVisibleViewport(0, 0, {web}, 0, 0, 0);
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    EXPECT_EQ(renderer.calls(), 0);
}

TEST_F(WarmupTest, StoppedWorkersResumeOnTheNextViewport)
{
    worker->updateVisibleViewport(0, 0, rows(0, 0), 0, 0, 0);
    ASSERT_TRUE(waitFor([&] { return renderer.calls() == 1; }));
    worker->stop();
    // Read without waiting, so stop() may return only once the thread has ended.
    EXPECT_FALSE(worker->isRunning());
    worker->updateVisibleViewport(1, 1, rows(1, 1), 0, 0, 1);
    EXPECT_TRUE(waitFor([&] { return renderer.calls() == 2; }));
}

TEST_F(WarmupTest, TheProviderFindsWarmedSpecimensUnderItsOwnKeys)
{
    // A bold, upper-casing row: its cards ask with a weight and upper-case
    // text, and so must the warm-up.
    const QString path = fonts + QStringLiteral("/Card.ttf");
    ASSERT_TRUE(copyFile(dejaVu(), path));
    SpecimenWarmupRequest req;
    req.filePath = path;
    req.family = QStringLiteral("Card Sans");
    req.style = QStringLiteral("Bold");
    req.casing = QStringLiteral("uppercase");
    req.previewText = QStringLiteral("Quick brown fox");
    req.targetHeight = 50;  // round(36 × 1.4), the grid's cards
    worker->updateVisibleViewport(0, 0, {req}, 0, 0, 0);
    ASSERT_TRUE(waitFor([&] { return renderer.calls() == 1 && idle(); }));
    worker->stop();
    ASSERT_EQ(db->count(), 1);
    EXPECT_EQ(renderer.texts().constFirst(), QStringLiteral("QUICK BROWN FOX"));

    FakeCatalog catalog;
    SpecimenFontRow row;
    row.family = req.family;
    row.style = req.style;
    row.casing = req.casing;
    row.filePath = row.localPath = path;
    catalog.rows.insert(0, row);
    // A second renderer with its own counter: zero calls on it means that the provider's picture
    // came from the database.
    FakeRenderer cards;
    FontColorImageProvider provider(&catalog, db.get(), cards.function());
    // The id carries the text as typed, and the provider has to apply the casing of catalogue row
    // 0 itself to arrive at the stored key. The warm-up request named no colour, yet this id,
    // which asks for one, must still find the picture.
    const QString id = QStringLiteral("path?path=") + QString::fromLatin1(QUrl::toPercentEncoding(path))
                       + QStringLiteral("&t=Quick%20brown%20fox&h=50&row=0&fam=Card%20Sans&style=Bold&color=%230f172a");
    EXPECT_FALSE(onWorker([&] { return provider.requestImage(id, nullptr, QSize()); }).isNull());
    EXPECT_EQ(cards.calls(), 0);
}

}  // namespace
