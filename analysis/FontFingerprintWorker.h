#pragma once

#include <QThread>

namespace Kernova {

// The background fingerprint indexing worker, a QThread started by the job queue.
//
// Stand-in until background analysis lands: its run does no work.
class FontFingerprintWorker : public QThread {
    Q_OBJECT
public:
    explicit FontFingerprintWorker(QObject* parent = nullptr);

signals:
    void indexingBatchCommitted(int count);
    void indexingFinished(int total);

protected:
    void run() override;
};

}  // namespace Kernova
