#pragma once

#include "analysis/ClassificationItem.h"

#include <QList>
#include <QMutex>
#include <QThread>

#include <atomic>

namespace Kernova {

class FontDatabase;

// Sorts the library's fonts into style classes on a thread of its own. A
// pass loads the classification network, selects the local fonts without a
// result of this classifier generation, reads each file's style properties,
// renders its sample sheet, runs the network and settles the class with
// decideClassification. Results are stored 30 at a time with the generation
// that decided them and handed to the catalogue batch by batch, so a pass
// stopped halfway is carried on by the next with the fonts it left.
class FontClassificationWorker : public QThread {
    Q_OBJECT
public:
    static constexpr int kBatchSize = 30;
    static constexpr unsigned long kStopWaitMs = 3000;
    // The generation of the network and rules, stored with each result; a
    // result of an older generation is decided again.
    static constexpr int kClassifierVersion = 4;

    // The database whose fonts it classifies.
    explicit FontClassificationWorker(FontDatabase& database, QObject* parent = nullptr);
    // Waits for a running pass to end after its current font.
    ~FontClassificationWorker() override;

    // Starts a pass unless one is running; while one runs only `forceAll` changes.
    void start(bool forceAll);
    // Asks a running pass to end after its current font and returns at once.
    void requestStop();
    // requestStop, then waits for the pass at most kStopWaitMs.
    void stop();
    // True once any pass has loaded the network.
    bool isModelLoaded() const { return m_modelLoaded.load(); }
    // From the start of a pass until its finished signal.
    bool isWorking() const { return m_running.load(); }

signals:
    void classificationStarted(int totalUnclassified);
    void classificationBatchReady(const QList<Kernova::ClassificationItem>& batch);
    void classificationProgress(int current, int total);
    void classificationFinished(int totalProcessed);

protected:
    void run() override;

private:
    using QThread::start;

    FontDatabase& m_database;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_forceAll{false};
    std::atomic<bool> m_modelLoaded{false};
    QMutex m_startLock;
};

}  // namespace Kernova
