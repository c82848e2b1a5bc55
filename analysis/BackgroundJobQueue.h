#pragma once

#include <QObject>
#include <QTimer>

namespace Kernova {

class SpecimenWarmupWorker;
class FontClassificationWorker;
class FontFingerprintWorker;

// The process-wide sequential job queue of background analysis (GUI thread
// only): specimen warm-up, classification and fingerprint indexing.
//
// Stand-in until background analysis lands: it keeps the three workers and
// the minimised flag, but its job sequence runs nothing.
class BackgroundJobQueue : public QObject {
    Q_OBJECT
public:
    static BackgroundJobQueue* instance();

    void initialize(SpecimenWarmupWorker* warmup, FontClassificationWorker* classification,
                    FontFingerprintWorker* fingerprint);
    // One single-shot start of the job sequence after the delay.
    void scheduleStartup(int delayMs);
    void stopAll();
    void setAppMinimized(bool minimized);
    bool isAppMinimized() const { return m_appMinimized; }

private:
    BackgroundJobQueue() = default;
    void startSequence();

    SpecimenWarmupWorker* m_warmup = nullptr;
    FontClassificationWorker* m_classification = nullptr;
    FontFingerprintWorker* m_fingerprint = nullptr;
    bool m_appMinimized = false;
    bool m_scheduled = false;
};

}  // namespace Kernova
