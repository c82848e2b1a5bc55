#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace Kernova::Google {

// One font file the specimen provider wants on disk.
struct GoogleFontDownloadRequest {
    QString family;        // the de-duplication key (exact text)
    QString url;           // first address handed to resolveFontPath
    QString alternateUrl;  // second address
    QString style;
    int row = -1;          // catalogue row, -1 when none
    int priority = 0;      // 0 most urgent; clamped to 0..2
};

// Called on the worker thread that handled the request, without the queue's
// lock; an empty callable is skipped. The catalogue posts each to its own
// thread. `style` names the style whose file was fetched.
struct GoogleFontDownloadCallbacks {
    std::function<void(const QString& family)> onStarted;
    std::function<void(const QString& family, bool success)> onFinished;
    std::function<void(const QString& family, int row, const QString& localPath, const QString& style)> onDownloaded;
    std::function<void(int row, const QString& family)> onFailed;
};

// Background downloads of Google font files on four worker threads, started
// by the first accepted request. Three FIFO queues give strict priority; a
// family already queued or downloading is dropped. stop() cancels the
// transfers in flight and joins every worker; it is final.
class GoogleFontDownloadQueue : public QObject {
    Q_OBJECT
public:
    // `resolver` stands in for resolveFontPath (tests); empty means the real one.
    using Resolver = std::function<QString(const GoogleFontDownloadRequest&, const std::atomic<bool>* cancel)>;

    explicit GoogleFontDownloadQueue(GoogleFontDownloadCallbacks callbacks, QObject* parent = nullptr,
                                     Resolver resolver = {});
    ~GoogleFontDownloadQueue() override;

    // From any thread.
    void enqueue(const GoogleFontDownloadRequest& request);
    // Cancels transfers, wakes and joins the workers. A second call returns at once.
    void stop();

    // Threads started so far (0 until the first accepted request, then 4).
    int workerCount() const;

    static constexpr int kWorkers = 4;

signals:
    void downloadStarted(const QString& family);
    void downloadFinished(const QString& family, bool success, const QString& localPath);

private:
    class WorkerThread;
    void startWorkersLocked();
    void run();

    GoogleFontDownloadCallbacks m_callbacks;
    Resolver m_resolver;
    std::vector<std::unique_ptr<WorkerThread>> m_workers;
    mutable QMutex m_mutex;
    QWaitCondition m_work;
    bool m_stopping = false;
    std::atomic<bool> m_cancel{false};
    std::deque<GoogleFontDownloadRequest> m_queues[3];
    QSet<QString> m_pendingFamilies;
    QSet<QString> m_activeFamilies;
};

}  // namespace Kernova::Google
