#pragma once

#include <QThread>

namespace Kernova {

// The background font classification worker, a QThread started by the job queue.
//
// Stand-in until background analysis lands: its run does no work.
class FontClassificationWorker : public QThread {
    Q_OBJECT
public:
    explicit FontClassificationWorker(QObject* parent = nullptr);

signals:
    void classificationFinished(int count);

protected:
    void run() override;
};

}  // namespace Kernova
