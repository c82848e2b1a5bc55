#pragma once

#include <QThread>

namespace Kernova {

// The specimen warm-up worker, a QThread started by the background job queue.
//
// Stand-in until specimen rendering lands: its run renders nothing.
class SpecimenWarmupWorker : public QThread {
    Q_OBJECT
public:
    explicit SpecimenWarmupWorker(QObject* parent = nullptr);

signals:
    void warmupProgress(int current, int total);
    void warmupFinished();

protected:
    void run() override;
};

}  // namespace Kernova
