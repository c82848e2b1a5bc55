#pragma once
// A window's picture once it has stopped changing (a theme's colour fades,
// a view's opening or closing animation).
#include "tests/support/TestLimits.h"
#include "tests/support/WaitFor.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QQuickWindow>

#include <algorithm>
#include <utility>

namespace Kernova::Test {

// Grabs the window frame by frame, each once the window has animated again,
// until a picture is the same as the one before; after `ms` the last one is
// given as it is.
inline QImage settledGrab(QQuickWindow* window, int ms = Limits::kSettleMs)
{
    const QDeadlineTimer deadline(ms);
    QImage last = window->grabWindow();
    int frames = 0;
    const QMetaObject::Connection counting =
        QObject::connect(window, &QQuickWindow::afterAnimating, window, [&frames] { ++frames; });
    for (;;) {
        const int seen = frames;
        window->requestUpdate();
        if (!waitFor([&] { return frames > seen; }, int(std::max<qint64>(0, deadline.remainingTime()))))
            break;
        QImage next = window->grabWindow();
        const bool same = next == last;
        last = std::move(next);
        if (same)
            break;
    }
    QObject::disconnect(counting);
    return last;
}

}  // namespace Kernova::Test
