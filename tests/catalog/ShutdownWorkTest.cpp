// Closing the catalogue while its background work runs: a folder scan, a
// batch activation and a hydration run that have begun are joined before the
// model's stop returns, and those not begun are dropped, so none of them
// touches the database after it is closed (a task that did would read freed
// memory, which the sanitizer build reports).
#include "tests/activation/ActivationTestSupport.h"
#include "tests/catalog/FoldersTestSupport.h"

#include <atomic>
#include <thread>

namespace {

using namespace Kernova::Test;

class ShutdownWork : public FoldersTest {
protected:
    // A pool of one thread over the test's task queue, as the program's
    // pool runs the model's tasks.
    class Pool {
    public:
        explicit Pool(TaskQueue& tasks)
            : m_thread([this, &tasks] {
                  while (!m_stop) {
                      if (tasks.size() == 0) {
                          std::this_thread::yield();
                          continue;
                      }
                      tasks.runFirstHeld();
                  }
              })
        {
        }
        ~Pool()
        {
            m_stop = true;
            m_thread.join();
        }
    private:
        std::atomic<bool> m_stop{false};
        std::thread m_thread;
    };

    // Starts the three kinds of work over a loaded catalogue of stub rows;
    // the tasks wait in the queue.
    void startWork()
    {
        addFamilies(300);
        load(*model);
        ASSERT_GT(model->rowCount(), 100);
        model->setActivationEngine(fake.engine.get());
        const fs::path folder = makeTempDir("Scanned");
        copyInto(fixtureFont("DejaVuSans.ttf"), folder / "DejaVuSans.ttf");
        copyInto(fixtureFont("Cantarell-Regular.otf"), folder / "Cantarell-Regular.otf");
        const size_t before = tasks.size();
        model->addWatchedFolder(QString::fromStdString(folder.string()));
        ASSERT_GT(tasks.size(), before) << "the folder scan waits";
        QList<int> ids;
        for (int row = 0; row < 60; ++row)
            ids << read(*model, row, FontCatalogModel::FontIdRole).toInt();
        const size_t scanned = tasks.size();
        model->startBatchActivation(true, ids);
        model->confirmBatchOperation(true);  // past the warning of a long batch
        // The batch's first step is started by its timer.
        ASSERT_TRUE(waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return tasks.size() > scanned;
            },
            5000))
            << "the batch step waits";
        const size_t batched = tasks.size();
        FontItem stub;
        ASSERT_TRUE(model->getFontRowSnapshot(250, stub));  // schedules its neighbourhood
        ASSERT_FALSE(stub.hydrated);
        ASSERT_GT(tasks.size(), batched) << "the hydration waits";
        ASSERT_GE(tasks.size(), 3u);
    }

    // The program's order: the work stops, the databases close, and the
    // tasks still queued reach the pool only then.
    void closeDatabase()
    {
        watcher->stopAll();
        cache.reset();
        db.reset();
    }

    // Runs what is left in the queue without delivering results: after the
    // stop the program's event loop has ended.
    void runLeftOvers()
    {
        while (tasks.size() > 0)
            tasks.runFirstHeld();
    }

    FakeEngine fake;
};

TEST_F(ShutdownWork, TasksNotBegunWhenTheModelGoesAreDropped)
{
    startWork();
    model.reset();
    closeDatabase();
    const size_t queued = tasks.size();
    EXPECT_GE(queued, 3u);
    tasks.runAll();  // each finds its work cancelled; none reaches the database
    QCoreApplication::processEvents();
}

TEST_F(ShutdownWork, StoppingTheWorkJoinsTasksThatBegan)
{
    startWork();
    {
        Pool pool(tasks);
        // Let the pool begin a task, so the stop has one to join.
        ASSERT_TRUE(waitUntil([&] { return model->runningBackgroundTasks() > 0 || tasks.size() == 0; }, 5000));
        model->stopBackgroundWork();
        EXPECT_EQ(model->runningBackgroundTasks(), 0);
        // What the model is asked to do afterwards starts no task.
        const size_t queued = tasks.size();
        model->rescanLibrary();
        model->updateVisibleViewport(200, 260);
        EXPECT_LE(tasks.size(), queued);
        closeDatabase();
    }
    runLeftOvers();
    EXPECT_EQ(model->runningBackgroundTasks(), 0);
    model.reset();
    QCoreApplication::processEvents();
}

}  // namespace
