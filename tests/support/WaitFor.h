#pragma once
// Waits for a condition while the event loop runs, for at most `ms`
// milliseconds; the caller asserts on the answer (Qt's QTRY macros report
// to Qt Test, which a gtest run does not read).
#include <QElapsedTimer>
#include <QTest>

namespace Kernova::Test {

template <class Condition>
bool waitFor(Condition condition, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}

}  // namespace Kernova::Test
