#include "analysis/BackgroundJobQueue.h"

#include "analysis/FontClassificationWorker.h"
#include "analysis/FontFingerprintWorker.h"
#include "platform/Logger.h"
#include "render/SpecimenWarmupWorker.h"

namespace Kernova {

BackgroundJobQueue* BackgroundJobQueue::instance()
{
    static BackgroundJobQueue queue;
    return &queue;
}

void BackgroundJobQueue::initialize(SpecimenWarmupWorker* warmup, FontClassificationWorker* classification,
                                    FontFingerprintWorker* fingerprint)
{
    m_warmup = warmup;
    m_classification = classification;
    m_fingerprint = fingerprint;
    logInfo("BackgroundJobQueue: Initialized sequential task manager (SpecimenWarmup + AI Classification + "
            "Visual Fingerprinting).");
}

void BackgroundJobQueue::scheduleStartup(int delayMs)
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(delayMs, this, [this] { startSequence(); });
}

void BackgroundJobQueue::startSequence()
{
    logInfo("BackgroundJobQueue: background analysis is not part of this build yet; no jobs run.");
}

void BackgroundJobQueue::stopAll()
{
    logInfo("Stopping all background workers gracefully...");
    for (QThread* t : std::initializer_list<QThread*>{m_warmup, m_classification, m_fingerprint}) {
        if (t && t->isRunning()) {
            t->requestInterruption();
            t->quit();
            t->wait();
        }
    }
}

void BackgroundJobQueue::setAppMinimized(bool minimized)
{
    m_appMinimized = minimized;
}

}  // namespace Kernova
