#pragma once
// A window's picture once it has stopped changing (a theme's colour fades,
// a view's opening or closing animation).
#include "tests/support/TestLimits.h"
#include "tests/support/WaitFor.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QQuickWindow>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace Kernova::Test {

// Grabs the window again and again until it has looked the same for
// several steps of the animation clock: between two grabs the clock that
// drives the views' animations (this thread's) has ticked and the window
// has drawn a frame, so a running animation would have changed the
// picture. After `ms` the last picture is given as it is.
inline QImage settledGrab(QQuickWindow* window, int ms = Limits::kSettleMs)
{
    constexpr int kStillSteps = 3;
    const QDeadlineTimer deadline(ms);
    // Counts the ticks of the animation clock.
    QVariantAnimation clock;
    clock.setStartValue(0.0);
    clock.setEndValue(1.0);
    clock.setDuration(ms);
    int ticks = 0;
    QObject::connect(&clock, &QVariantAnimation::valueChanged, &clock, [&ticks] { ++ticks; });
    clock.start();
    int frames = 0;
    const QMetaObject::Connection counting =
        QObject::connect(window, &QQuickWindow::afterAnimating, window, [&frames] { ++frames; });
    QImage last = window->grabWindow();
    int still = 0;
    while (still < kStillSteps) {
        const int seenTicks = ticks;
        const int seenFrames = frames;
        window->requestUpdate();
        const bool stepped = waitFor([&] { return ticks > seenTicks && frames > seenFrames; },
                                     int(std::max<qint64>(0, deadline.remainingTime())));
        QImage next = window->grabWindow();
        still = next == last ? still + 1 : 0;
        last = std::move(next);
        if (!stepped)
            break;
    }
    QObject::disconnect(counting);
    return last;
}

}  // namespace Kernova::Test
