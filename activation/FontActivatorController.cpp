#include "activation/FontActivatorController.h"

#include "platform/Logger.h"

#include <QMetaObject>
#include <QThreadPool>

FontActivatorController::FontActivatorController(QObject* parent) : QObject(parent) {}

void FontActivatorController::restoreStartupFontsProgressive(std::function<void(int, int)> progress,
                                                             std::function<void()> done, bool, bool)
{
    QThreadPool::globalInstance()->start([this, progress = std::move(progress), done = std::move(done)] {
        logInfo("FontActivatorController: font activation is not part of this build yet; no fonts restored.");
        QMetaObject::invokeMethod(
            this,
            [progress, done] {
                if (progress)
                    progress(0, 0);
                if (done)
                    done();
            },
            Qt::QueuedConnection);
    });
}
