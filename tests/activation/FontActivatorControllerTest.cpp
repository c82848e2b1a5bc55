// The controller: results and error texts as signals, work off the GUI
// thread, and lifetimes when the controller goes while work is running.
#include "tests/activation/ActivationTestSupport.h"

#include "activation/ActivationWorker.h"
#include "activation/FontActivatorController.h"

#include <QThread>
#include <QVariant>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace Kernova::Test;

namespace {

// Records the controller's signals as text, in order.
struct SignalLog {
    // One entry per signal, such as "count", "on /x/A.ttf" or "activation failed /x/A.ttf:
    // reason", so a whole run compares as one vector.
    std::vector<std::string> events;
    // Latches: one signal on a foreign thread turns it false, and later good ones do not turn it
    // back.
    bool allOnControllerThread = true;

    // The slots are connected without a receiver object, so Qt runs them directly on the emitting
    // thread, which is what lets currentThread() tell where a signal came from. They capture this,
    // so the log must stay at the address where it was made.
    explicit SignalLog(FontActivatorController& controller)
    {
        // Copied into each slot, because this local is gone once the constructor returns while the
        // slots live on.
        auto onThread = [this, &controller] {
            allOnControllerThread = allOnControllerThread && QThread::currentThread() == controller.thread();
        };
        QObject::connect(&controller, &FontActivatorController::activeCountChanged, [this, onThread] {
            onThread();
            events.push_back("count");
        });
        QObject::connect(&controller, &FontActivatorController::activationStateChanged,
                         [this, onThread](const QString& path, bool active) {
                             onThread();
                             events.push_back((active ? "on " : "off ") + path.toStdString());
                         });
        QObject::connect(&controller, &FontActivatorController::activationFailed,
                         [this, onThread](const QString& path, bool activating, const QString& message) {
                             onThread();
                             events.push_back(std::string(activating ? "activation failed " : "deactivation failed ")
                                              + path.toStdString() + ": " + message.toStdString());
                         });
    }
};

// A session table whose loads wait until the test opens the gate, and which
// notes the thread each load ran on.
class GatedSessionTable final : public Kernova::Platform::FontSessionTable {
public:
    // Announces its arrival, then sleeps until the gate is open. Once opened the gate stays open,
    // so later loads pass straight through. The entered and returned counts let a test tell a load
    // that is held from one that has finished.
    int load(const std::string& path) override
    {
        std::unique_lock lock(m_mutex);
        m_loadThread = QThread::currentThread();
        ++m_entered;
        m_changed.notify_all();
        // Waiting gives up the mutex, so open() and waitForEntered() can take it while the load is
        // held.
        m_changed.wait(lock, [this] { return m_open; });
        // The real load runs outside the mutex, which guards just the gate, the counters and the
        // thread pointer.
        lock.unlock();
        const int faces = m_table.load(path);
        lock.lock();
        // Counted after the inner table has done its work, so a waiter that sees it knows the load
        // is recorded there. The engine may still have steps of its own to do.
        ++m_returned;
        m_changed.notify_all();
        return faces;
    }
    // Not gated: only loads can be held.
    bool unload(const std::string& path) override { return m_table.unload(path); }
    int loadCount(const std::string& path) const override { return m_table.loadCount(path); }

    // May be called more than once; the fixture's destructor calls it again after tests that
    // opened the gate themselves.
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Returns false after 30 seconds instead of hanging the run. The predicate reads a counter, so
    // a load that arrived before this call is not missed.
    bool waitForEntered(int n)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_entered >= n; });
    }
    bool waitForReturned(int n)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_returned >= n; });
    }
    int returned()
    {
        std::lock_guard lock(m_mutex);
        return m_returned;
    }
    // Null until the first load has arrived, so call it after waitForEntered().
    QThread* loadThread()
    {
        std::lock_guard lock(m_mutex);
        return m_loadThread;
    }

private:
    Kernova::Platform::InMemoryFontSessionTable m_table;
    std::mutex m_mutex;
    // Serves the gate and both counters, so each change wakes every waiter and each one rechecks
    // its own condition.
    std::condition_variable m_changed;
    bool m_open = false;
    int m_entered = 0;
    int m_returned = 0;
    QThread* m_loadThread = nullptr;
};

// An engine on the gated table, in its own home folder.
struct GatedEngine {
    std::filesystem::path home = makeTempDir("gated");
    std::shared_ptr<GatedSessionTable> table = std::make_shared<GatedSessionTable>();
    std::unique_ptr<FontActivator> engine;

    GatedEngine()
    {
        // Done before the engine is made, so that its state files fall into this fixture's folder
        // and not the real home.
        redirectHome(home);
        // Only the table and the registry are set; there is no broadcaster and no protection rule,
        // since these tests are about threads and lifetimes.
        Kernova::ActivationServices services;
        services.sessionTable = table;
        services.registry = std::make_shared<Kernova::Platform::InMemoryUserFontRegistry>();
        engine = std::make_unique<FontActivator>(std::move(services));
    }
    // A test that ends early at a failed ASSERT may leave a load waiting. This body runs before
    // the members are destroyed, so the gate opens while the table still exists.
    ~GatedEngine() { table->open(); }

    std::string font(const std::string& name)
    {
        const auto path = home / "fonts" / name;
        writeTextFile(path, "font");
        return path.string();
    }
};

}  // namespace

TEST(FontActivatorController, ResultsAndErrorTextsArriveAsSignals)
{
    const std::string systemRefusal = "System fonts are already managed by the system and cannot be activated.";
    const std::string loadFailed = "Failed to activate font: the font could not be loaded.";
    struct Case {
        const char* name;
        // Runs the calls on the controller for the fixture's fonts and
        // returns the events expected, in order.
        std::function<std::vector<std::string>(FakeEngine&, FontActivatorController&)> run;
    };
    const std::vector<Case> cases = {
        {"activate then deactivate",
         [](FakeEngine& f, FontActivatorController& c) {
             const std::string font = f.font("C.ttf");
             c.activateFont(QString::fromStdString(font));
             c.deactivateFont(QString::fromStdString(font));
             // A success sends two signals, first the new count and then the state of the font, so
             // two calls give four events.
             return std::vector<std::string>{"count", "on " + font, "count", "off " + font};
         }},
        {"protected font is refused with the engine's text",
         [&](FakeEngine& f, FontActivatorController& c) {
             const std::string font = f.font("Protected.ttf");
             f.protectedFiles.push_back(font);
             c.activateFont(QString::fromStdString(font));
             return std::vector<std::string>{"activation failed " + font + ": " + systemRefusal};
         }},
        {"font that does not load",
         [&](FakeEngine& f, FontActivatorController& c) {
             const std::string font = f.font("Broken.bad");
             c.activateFont(QString::fromStdString(font));
             return std::vector<std::string>{"activation failed " + font + ": " + loadFailed};
         }},
        {"deactivating a protected font",
         [](FakeEngine& f, FontActivatorController& c) {
             const std::string font = f.font("Kept.ttf");
             f.protectedFiles.push_back(font);
             // The font was never activated: protection is reported even when there is nothing to
             // deactivate.
             c.deactivateFont(QString::fromStdString(font));
             return std::vector<std::string>{"deactivation failed " + font
                                             + ": System fonts are protected and cannot be deactivated."};
         }},
        {"deactivate all",
         [](FakeEngine& f, FontActivatorController& c) {
             const std::string a = f.font("A.ttf"), b = f.font("B.ttf");
             c.activateFont(QString::fromStdString(a));
             c.activateFont(QString::fromStdString(b));
             c.deactivateAll();
             // deactivateAll sends a single count and no "off" for the fonts, so the list ends in
             // one "count" after the two activations.
             return std::vector<std::string>{"count", "on " + a, "count", "on " + b, "count"};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEngine f;
        FontActivatorController controller(*f.engine, nullptr);
        SignalLog log(controller);
        // The calls only queue work. This thread has not run its event loop since, so the log must
        // still be empty on the next line, even if the worker has already finished.
        const std::vector<std::string> expected = c.run(f, controller);
        EXPECT_TRUE(log.events.empty()) << "results come later, through the event loop";
        // Waits for at least the expected number, so that a surplus event ends the wait and then
        // shows up in the comparison instead of as a timeout.
        ASSERT_TRUE(waitUntil([&] { return log.events.size() >= expected.size(); }, 20000));
        EXPECT_EQ(log.events, expected);
        EXPECT_TRUE(log.allOnControllerThread);
        // Read by name through Qt's property system, which also checks that activeCount is
        // declared as a property. It must agree with the engine after refusals too, where both are
        // 0.
        EXPECT_EQ(controller.property("activeCount").toInt(), static_cast<int>(f.engine->getActiveFonts().size()));
    }
}

// The file work runs on the worker while the GUI thread goes on.
TEST(FontActivatorController, ActivationRunsOffTheGuiThread)
{
    GatedEngine g;
    FontActivatorController controller(*g.engine, nullptr);
    SignalLog log(controller);
    const std::string font = g.font("Slow.ttf");

    controller.activateFont(QString::fromStdString(font));
    // From here until open() the worker sits inside the load, which gives the checks below a fixed
    // state to look at.
    ASSERT_TRUE(g.table->waitForEntered(1));
    EXPECT_NE(g.table->loadThread(), QThread::currentThread());
    // The worker, held in the load, has posted nothing yet: once what the
    // call itself posted has arrived, nothing else can have.
    ASSERT_TRUE(deliverPostedEvents());
    EXPECT_TRUE(log.events.empty()) << "nothing is reported while the load is held";

    // The engine's lock is not held while the file is read: queries answer.
    // (Asked on a thread with a deadline; the gate opens if they block.)
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    // Asked from a thread of its own because a query that blocked on the test's thread would hang
    // the test for good.
    std::thread asker([&] {
        (void)g.engine->getActiveFonts();
        (void)g.engine->isFontActive(font);
        std::lock_guard lock(mutex);
        done = true;
        answered.notify_all();
    });
    // Kept in a variable and checked after the join: leaving the test earlier would destroy a
    // thread that is still joinable, which ends the program.
    bool answeredInTime;
    {
        std::unique_lock lock(mutex);
        answeredInTime = answered.wait_for(lock, std::chrono::seconds(20), [&] { return done; });
    }
    // Without this the join below could wait for ever on a query that is itself waiting for the
    // held load.
    if (!answeredInTime)
        g.table->open();
    asker.join();
    EXPECT_TRUE(answeredInTime) << "a query waited for the file being read";

    g.table->open();
    ASSERT_TRUE(waitUntil([&] { return log.events.size() == 2; }, 20000));
    EXPECT_EQ(log.events, (std::vector<std::string>{"count", "on " + font}));
    EXPECT_EQ(controller.activeCount(), 1);
}

// Destroying the controller while a job runs waits for that job and
// delivers nothing afterwards.
TEST(FontActivatorController, DestroyedWhileAJobRunsJoinsIt)
{
    GatedEngine g;
    auto controller = std::make_unique<FontActivatorController>(*g.engine, nullptr);
    int delivered = 0;
    QObject::connect(controller.get(), &FontActivatorController::activationStateChanged, [&] { ++delivered; });
    const std::string font = g.font("Running.ttf");
    controller->activateFont(QString::fromStdString(font));
    // The job must be running, not queued, when the controller goes; a queued job would test
    // something else.
    ASSERT_TRUE(g.table->waitForEntered(1));

    // The reset below blocks this thread until the job ends, so another thread has to open the
    // gate. It does not matter whether that happens before or during the reset.
    std::thread opener([&] { g.table->open(); });
    controller.reset();
    opener.join();

    EXPECT_EQ(g.table->returned(), 1) << "the running job was joined, not abandoned";
    EXPECT_TRUE(g.engine->isFontActive(font)) << "the job in hand finished its work";
    // The job was joined: whatever it posted is queued by now.
    ASSERT_TRUE(deliverPostedEvents());
    // The event loop has just run, so a result still addressed to somebody would have been counted
    // by now.
    EXPECT_EQ(delivered, 0);
}

// A job stuck past the shut-down bound is left behind: the controller still
// goes, and when the job ends at last its result finds nobody to tell.
TEST(FontActivatorController, AJobOutlivingItsControllerDeliversNothing)
{
    // Declared before the controller and kept to the end, since the job left behind goes on using
    // this engine and table.
    GatedEngine g;
    auto controller = std::make_unique<FontActivatorController>(*g.engine, nullptr);
    int delivered = 0;
    QObject::connect(controller.get(), &FontActivatorController::activationStateChanged, [&] { ++delivered; });
    const std::string font = g.font("Stuck.ttf");
    controller->activateFont(QString::fromStdString(font));
    ASSERT_TRUE(g.table->waitForEntered(1));

    controller.reset();  // returns after its bounded wait, the job still held
    // Zero shows that the reset came back while the load was held, and not because the job had
    // finished.
    EXPECT_EQ(g.table->returned(), 0);
    g.table->open();
    // The load's return is not the end of the job: the engine still has to record the activation.
    // Hence the second wait, for the job itself, before the engine is asked.
    ASSERT_TRUE(g.table->waitForReturned(1));
    // Once the job left behind has ended, whatever it posted is queued, and
    // it no longer touches the engine.
    ASSERT_TRUE(waitUntil([] { return Kernova::ActivationWorker::jobsLeftRunning() == 0; }, 20000));
    EXPECT_TRUE(g.engine->isFontActive(font));
    ASSERT_TRUE(deliverPostedEvents());
    EXPECT_EQ(delivered, 0);
}

TEST(FontActivatorController, ProgressiveRestoreReportsInOrderThenCompletes)
{
    // Covers an empty list and each callback left out in turn; the fonts are numbered from R0.
    struct Case {
        const char* name;
        int fonts;
        bool withProgress;
        bool withDone;
    };
    const std::vector<Case> cases = {
        {"nothing to restore", 0, true, true},
        {"three fonts", 3, true, true},
        {"no progress callback", 3, false, true},
        {"no completion callback", 3, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEngine f;
        // Builds a JSON array by hand: "[]" for no fonts, and three quoted paths with commas
        // between them for three.
        std::string list = "[";
        for (int i = 0; i < c.fonts; ++i)
            list += std::string(i ? "," : "") + "\"" + f.font("R" + std::to_string(i) + ".ttf") + "\"";
        writeTextFile(f.dataDir() / "active_fonts.json", list + "]");
        FontActivatorController controller(*f.engine, nullptr);
        std::vector<std::string> events;
        QObject::connect(&controller, &FontActivatorController::activeCountChanged,
                         [&] { events.push_back("count"); });
        // Stays empty in the case without a progress callback, and done below likewise, so the
        // controller has to cope with an empty std::function.
        std::function<void(int, int)> progress;
        if (c.withProgress)
            progress = [&](int done, int total) {
                events.push_back(std::to_string(done) + "/" + std::to_string(total));
            };
        std::function<void()> done;
        if (c.withDone)
            done = [&] { events.push_back("done"); };
        controller.restoreStartupFontsProgressive(progress, done, false, false);
        // Waits for whichever event should come last: "done", or "count" when no completion
        // callback is given.
        ASSERT_TRUE(waitUntil([&] { return !events.empty() && (events.back() == (c.withDone ? "done" : "count")); }));
        std::vector<std::string> expected;
        if (c.withProgress) {
            // Progress starts at zero before the first font. Three fonts give 0/3, 1/3, 2/3, 3/3,
            // count, done; an empty list gives 0/0, count, done.
            expected.push_back("0/" + std::to_string(c.fonts));
            for (int i = 1; i <= c.fonts; ++i)
                expected.push_back(std::to_string(i) + "/" + std::to_string(c.fonts));
        }
        // The count is signalled once after the whole list, unlike single activations, which
        // signal it for each font.
        expected.push_back("count");
        if (c.withDone)
            expected.push_back("done");
        EXPECT_EQ(events, expected);
        // Nothing more comes once the worker is idle and what it posted has
        // arrived.
        ASSERT_TRUE(waitUntil([&] { return !controller.hasPendingWork(); }));
        ASSERT_TRUE(deliverPostedEvents());
        EXPECT_EQ(events, expected);
        EXPECT_EQ(controller.activeCount(), c.fonts);
    }
}

TEST(FontActivatorController, AsyncRestoreSignalsOnTheControllersThread)
{
    FakeEngine f;
    const std::string font = f.font("A.ttf");
    // The saved list is the only trace of the font here; the engine has not activated it, so the
    // restore has to bring it in from this file.
    writeTextFile(f.dataDir() / "active_fonts.json", "[\"" + font + "\"]");
    FontActivatorController controller(*f.engine, nullptr);
    // Starts false, so the check passes only if the slot has run and found itself on the
    // controller's thread.
    bool onOwnThread = false;
    int emitted = 0;
    QObject::connect(&controller, &FontActivatorController::activeCountChanged, [&] {
        onOwnThread = QThread::currentThread() == controller.thread();
        ++emitted;
    });
    controller.restoreStartupFontsAsync(false);
    ASSERT_TRUE(waitUntil([&] { return emitted == 1; }));
    EXPECT_TRUE(onOwnThread);
    EXPECT_TRUE(controller.isFontActive(QString::fromStdString(font)));
}
