#pragma once
// Bounded waits on a condition; the caller asserts on the answer (Qt's QTRY
// macros report to Qt Test, which a gtest run does not read).
//
// A test waits on what the code under test does: a signal (QSignalSpy), a
// gate the worker reaches (tests/support/Gate.h), a line the program or a
// child writes. Looking at a condition again and again is left for what
// wakes nobody: the files another process writes, or state a plain thread
// sets without an event. Both forms live here, once.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QTimer>

#include <chrono>
#include <thread>

namespace Kernova::Test {

// How often a condition that no event announces is looked at again. It
// sets how soon a wait ends, never whether it passes.
inline constexpr std::chrono::milliseconds kRecheck{5};

// Looks at `condition` until it holds or `limit` has passed, without an
// event loop (the files of another process, a child's progress).
template <class Condition>
bool pollUntil(Condition condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(kRecheck);
    }
    return true;
}

// Runs this thread's event loop until `condition` holds, for at most `ms`
// milliseconds. Each event the loop handles (a queued signal, a timer, a
// window's expose) wakes it to look again at once; a coarse timer covers a
// condition a plain thread sets without posting anything. Objects deleted
// later are deleted on the way, as in QTest::qWait.
template <class Condition>
bool waitFor(Condition condition, int ms)
{
    if (!QCoreApplication::instance())
        return pollUntil(condition, std::chrono::milliseconds(ms));
    const QDeadlineTimer deadline(ms);
    QTimer recheck;
    recheck.start(std::chrono::milliseconds(10));
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

}  // namespace Kernova::Test
