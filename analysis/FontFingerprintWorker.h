#pragma once

#include <QThread>

#include <atomic>

namespace Kernova {

class FontDatabase;
class FontMatcherEngine;

// Fills the matcher's fingerprint index a little at a time on a thread of
// its own: batches of 50 unindexed fonts, a short pause between batches,
// until none is left or it is told to stop. Reports only through signals,
// all emitted on the worker thread.
class FontFingerprintWorker : public QThread {
    Q_OBJECT
public:
    static constexpr int kBatchSize = 50;
    static constexpr unsigned long kPauseBetweenBatchesMs = 40;
    static constexpr unsigned long kStopWaitMs = 3000;

    // The database it reads the fonts of and the engine it indexes them for.
    FontFingerprintWorker(FontDatabase& database, FontMatcherEngine& engine, QObject* parent = nullptr);
    // Waits for a running pass to end: the thread is never destroyed while
    // it is inside a font or holds the database.
    ~FontFingerprintWorker() override;

    // Starts one pass unless one is running.
    void start();
    // Asks a running pass to end after its current font and returns at once.
    void requestStop();
    // requestStop, then waits for the pass at most kStopWaitMs.
    void stop();
    // From the first step of a pass until its finished signal.
    bool isWorking() const { return m_running.load(); }

signals:
    void indexingStarted(int totalUnindexed);
    void indexingProgress(int current, int total);
    void indexingBatchCommitted(int batchSize);
    void indexingFinished(int totalProcessed);

protected:
    void run() override;

private:
    using QThread::start;

    FontDatabase& m_database;
    FontMatcherEngine& m_engine;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
};

}  // namespace Kernova
