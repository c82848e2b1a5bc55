#pragma once

// Renders, ahead of need, the specimens of the catalogue rows in and around
// the grid's visible window and stores them in specimens.db, where the image
// provider finds them under the same keys. Visible rows go first; work made
// useless by scrolling or a new preview text is dropped by the viewport
// serial and the generation. One low-priority thread.

#include "render/SpecimenDatabase.h"
#include "render/SpecimenRenderCall.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QVariantMap>
#include <QWaitCondition>

#include <atomic>
#include <cstdint>

namespace Kernova {

// One row's wish, built by the catalogue model.
struct SpecimenWarmupRequest {
    QString filePath;
    int64_t lastWriteTime = 0;
    int64_t fileSize = 0;
    bool isColorFont = false;
    QString previewText;
    int targetHeight = 72;
    // What the cards' specimens also depend on, so the key is theirs.
    QString family;
    QString style;
    QString casing;
    QVariantMap axisValues;
};

class SpecimenWarmupWorker : public QThread {
    Q_OBJECT
public:
    SpecimenWarmupWorker(SpecimenDatabase* database, SpecimenRenderFunction render, QObject* parent = nullptr);
    ~SpecimenWarmupWorker() override;

    // requests[i] belongs to row startRow + i. Dropped when the worker is busy
    // with its own state at that moment; the next viewport change brings
    // another.
    void updateVisibleViewport(int firstRow, int lastRow, const QList<SpecimenWarmupRequest>& requests,
                               int marginBefore, int marginAfter, int startRow);
    void setPreviewText(const QString& text);
    void setEnabled(bool enabled);
    void startFullLibraryWarmup(const QString& previewText, int targetHeight);
    void stop();
    bool isBusy() const { return m_busy; }

    // Jobs waiting to be rendered (pending and taken), for the tests' polling.
    int pendingJobCount() const;

signals:
    void warmupStarted(int total);
    void warmupProgress(int current, int total);
    void warmupFinished(int total);

protected:
    void run() override;

private:
    struct Job {
        uint64_t id = 0;
        SpecimenWarmupRequest request;
        int priority = 80;
        int state = 0;  // 0 pending, 1 taken, 2 done, 3 stale
        int row = 0;
        uint64_t viewportSerial = 0;
        uint64_t generation = 0;
    };
    static bool sameJob(const Job& job, const SpecimenWarmupRequest& r);

    void startIfNeeded();
    void compactLocked();
    bool outsideWindowLocked(const Job& job) const;
    void finishJob(uint64_t id);
    void flush(QList<SpecimenCacheEntry>& batch, uint64_t batchGeneration, uint64_t snapshotGeneration);

    SpecimenDatabase* m_database;
    SpecimenRenderFunction m_render;

    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    QList<Job> m_jobs;
    QString m_previewText;
    const int m_defaultHeight = 72;
    uint64_t m_viewportSerial = 0;
    uint64_t m_generation = 0;
    int m_firstRow = -1;
    int m_lastRow = -1;
    int m_marginBefore = 20;
    int m_marginAfter = 20;

    std::atomic<bool> m_enabled{true};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_busy{false};
};

}  // namespace Kernova
