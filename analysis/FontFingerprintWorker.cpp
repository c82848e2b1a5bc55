#include "analysis/FontFingerprintWorker.h"

#include "db/FontDatabase.h"
#include "matcher/engine/FontMatcherEngine.h"
#include "platform/Logger.h"
#include "platform/ThreadPriority.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Kernova {

FontFingerprintWorker::FontFingerprintWorker(FontDatabase& database, FontMatcherEngine& engine, QObject* parent)
    : QThread(parent), m_database(database), m_engine(engine)
{
}

FontFingerprintWorker::~FontFingerprintWorker()
{
    requestStop();
    wait();
}

void FontFingerprintWorker::start()
{
    if (m_running.load() || isRunning())
        return;
    m_stop = false;
    // Busy from here until the pass's finished signal, so nothing can start
    // a second pass in between.
    m_running = true;
    QThread::start(QThread::LowPriority);
}

void FontFingerprintWorker::requestStop()
{
    if (!isRunning())
        return;
    m_stop = true;
    m_engine.cancelIndexing();
}

void FontFingerprintWorker::stop()
{
    requestStop();
    if (isRunning() && !wait(kStopWaitMs))
        logWarn("FontFingerprintWorker: The pass did not end within 3000 ms; it ends after its current font.");
}

void FontFingerprintWorker::run()
{
    m_running = true;
    Platform::setCurrentThreadPriority(Platform::ThreadPriority::BelowNormal);

    const int total = m_stop ? 0 : m_database.getUnindexedFingerprintCount();
    if (total <= 0) {
        logInfo("FontFingerprintWorker: All fonts are already indexed for visual matching.");
        m_running = false;
        emit indexingFinished(0);
        return;
    }
    logInfo("FontFingerprintWorker: Gentle background visual fingerprint indexing started for " + std::to_string(total)
            + " unindexed fonts...");
    emit indexingStarted(total);

    int processed = 0;
    int unindexed = total;
    std::vector<std::string> previous;
    while (!m_stop) {
        std::vector<std::string> batch = m_database.getUnindexedFingerprintPaths(kBatchSize);
        if (batch.empty())
            break;
        // The database handing back the batch just done means its writes did
        // not land: a full or read-only store would keep this loop busy for ever.
        if (batch == previous) {
            logError("FontFingerprintWorker: The index did not take the last batch of fingerprints; ending this "
                     "pass, the next one tries again.");
            break;
        }
        const int before = processed;
        const FontMatcherEngine::BatchResult result = m_engine.indexFontBatch(
            batch, &m_stop, [this, before, total](uint64_t current, uint64_t, const std::string&) {
                emit indexingProgress(before + int(current), total);
            });
        // A batch cut short (a stop, a refused write) counts the fonts it
        // took off the unindexed list, not the length it was handed.
        int done = int(batch.size());
        if (m_stop || !result.stored) {
            const int left = m_database.getUnindexedFingerprintCount();
            done = std::clamp(unindexed - left, 0, int(batch.size()));
        }
        unindexed = std::max(unindexed - done, 0);
        processed += done;
        emit indexingBatchCommitted(done);
        if (!result.stored) {
            logError("FontFingerprintWorker: Fingerprints of a batch could not be stored; ending this pass, the "
                     "next one tries again.");
            break;
        }
        previous = std::move(batch);
        if (!m_stop)
            QThread::msleep(kPauseBetweenBatchesMs);
    }
    logInfo("FontFingerprintWorker: Background indexing cycle finished (" + std::to_string(processed)
            + " fonts processed).");
    m_running = false;
    emit indexingFinished(processed);
}

}  // namespace Kernova
