/*
 * Runs font downloads on a small pool of threads. enqueue() files a request in one of three queues
 * and wakes a worker; run() takes the first request whose family is free, calls the resolver
 * without the lock, reports through callbacks and signals, then frees the family. One mutex guards
 * the queues, the family sets, the worker list and m_stopping, while m_cancel is atomic because
 * the resolver is handed it to read without the lock. Requests still queued when stop() is called
 * get no callback.
 */
#include "google/GoogleFontDownloadQueue.h"

#include "google/GoogleFontResolver.h"
#include "google/OfflineState.h"
#include "platform/Logger.h"

#include <QFileInfo>

#include <algorithm>

namespace Kernova::Google {

// Nested so that it may call the queue's private run(). The queue is not owned; it outlives the
// thread because stop() joins it.
class GoogleFontDownloadQueue::WorkerThread : public QThread {
public:
    explicit WorkerThread(GoogleFontDownloadQueue* queue) : m_queue(queue) {}
    void run() override { m_queue->run(); }

private:
    GoogleFontDownloadQueue* m_queue;
};

GoogleFontDownloadQueue::GoogleFontDownloadQueue(GoogleFontDownloadCallbacks callbacks, QObject* parent,
                                                 Resolver resolver)
    : QObject(parent), m_callbacks(std::move(callbacks)), m_resolver(std::move(resolver))
{
    if (!m_resolver)
        m_resolver = [](const GoogleFontDownloadRequest& r, const std::atomic<bool>* cancel) {
            return resolveFontPath(r.url, r.alternateUrl, r.family, r.style, cancel);
        };
}

// Joins the workers before the members they use are destroyed.
GoogleFontDownloadQueue::~GoogleFontDownloadQueue() { stop(); }

int GoogleFontDownloadQueue::workerCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_workers.size());
}

void GoogleFontDownloadQueue::enqueue(const GoogleFontDownloadRequest& request)
{
    QMutexLocker lock(&m_mutex);
    // A family stays in the pending set until its download has been reported, so a second request
    // for it is dropped even when its style or address differs.
    if (m_stopping || m_pendingFamilies.contains(request.family) || m_activeFamilies.contains(request.family))
        return;
    // The new threads block on m_mutex in run() until this call releases it, and by then the
    // request is queued.
    if (m_workers.empty())
        startWorkersLocked();
    // A priority of 7 goes to queue 2, and -1 to queue 0.
    m_queues[std::clamp(request.priority, 0, 2)].push_back(request);
    m_pendingFamilies.insert(request.family);
    m_work.wakeOne();
}

void GoogleFontDownloadQueue::startWorkersLocked()
{
    for (int i = 1; i <= kWorkers; ++i) {
        auto worker = std::make_unique<WorkerThread>(this);
        worker->setObjectName(QStringLiteral("GoogleFontWorker_%1").arg(i));
        worker->start(QThread::InheritPriority);
        m_workers.push_back(std::move(worker));
    }
    logInfo(QStringLiteral("GoogleFontDownloadQueue: Started %1 concurrent download workers on-demand.")
                .arg(kWorkers)
                .toStdString());
}

void GoogleFontDownloadQueue::run()
{
    for (;;) {
        GoogleFontDownloadRequest request;
        {
            QMutexLocker lock(&m_mutex);
            // Called with the lock held. Each scan starts at queue 0 and at the oldest entry, so a
            // less urgent request is taken only when the more urgent queues hold none that can
            // run.
            const auto take = [&]() -> bool {
                for (auto& queue : m_queues) {
                    for (auto it = queue.begin(); it != queue.end(); ++it) {
                        if (!m_activeFamilies.contains(it->family)) {
                            request = *it;
                            queue.erase(it);
                            return true;
                        }
                    }
                }
                return false;
            };
            // m_stopping is tested first so that no request is taken once stop() has set it. The
            // loop scans again after a wakeup that brought no work.
            while (!m_stopping && !take())
                m_work.wait(&m_mutex);
            if (m_stopping)
                return;
            m_activeFamilies.insert(request.family);
        }

        // Offline, a family that failed is only looked for on disk (the
        // resolver makes no transfer for it): cards ask for it every time
        // they show, and none of those is a download to show or log.
        const bool paused = !offlineState().mayAttempt(request.family);
        if (!paused) {
            logInfo(QStringLiteral("GoogleFontDownloadQueue: Worker started downloading '%1'...")
                        .arg(request.family)
                        .toStdString());
            if (m_callbacks.onStarted)
                m_callbacks.onStarted(request.family);
            emit downloadStarted(request.family);
        }

        const QString localPath = m_resolver(request, &m_cancel);
        const bool success = !localPath.isEmpty() && QFileInfo::exists(localPath);
        if (!success) {
            if (!paused)
                logWarn(QStringLiteral("GoogleFontDownloadQueue: Download failed for '%1' (row %2)")
                            .arg(request.family)
                            .arg(request.row)
                            .toStdString());
            if (m_callbacks.onFailed)
                m_callbacks.onFailed(request.row, request.family);
        } else {
            logInfo(QStringLiteral("GoogleFontDownloadQueue: Completed '%1' -> %2").arg(request.family, localPath).toStdString());
            if (m_callbacks.onDownloaded)
                m_callbacks.onDownloaded(request.family, request.row, localPath, request.style);
        }
        if (m_callbacks.onFinished)
            m_callbacks.onFinished(request.family, success);
        emit downloadFinished(request.family, success, localPath);

        // The family is freed only after the callbacks, so a request for it made from within one
        // of them is dropped.
        QMutexLocker lock(&m_mutex);
        m_pendingFamilies.remove(request.family);
        m_activeFamilies.remove(request.family);
    }
}

void GoogleFontDownloadQueue::stop()
{
    // Swapping the list out under the lock lets the joins below run without it, as the workers
    // need the lock to finish. A later call finds an empty list.
    std::vector<std::unique_ptr<WorkerThread>> workers;
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_cancel.store(true);
        m_work.wakeAll();
        workers.swap(m_workers);
    }
    // Transfers in flight see the cancel flag within a poll interval, so the
    // workers end promptly; a worker is never destroyed while it runs.
    for (auto& worker : workers) {
        if (!worker->wait(3000)) {
            logWarn(QStringLiteral("GoogleFontDownloadQueue: %1 still busy after 3000 ms; waiting for it to end.")
                        .arg(worker->objectName())
                        .toStdString());
            worker->wait();
        }
    }
}

}  // namespace Kernova::Google
