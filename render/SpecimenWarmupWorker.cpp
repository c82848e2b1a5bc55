/*
 * Keeps a list of rendering jobs that callers fill and a single thread drains. A viewport update
 * merges its requests into m_jobs under m_mutex and wakes run(), which takes the best pending job,
 * renders it with the lock released and collects compressed pictures in a batch for the database.
 * Two counters decide what is still worth doing: m_viewportSerial grows with each accepted
 * viewport, m_generation with each change of preview text. Both are compared when a job is picked
 * and again once its picture exists. The thread starts on demand and can be started again after
 * stop().
 */
#include "render/SpecimenWarmupWorker.h"

#include "render/SpecimenProbes.h"

#include "platform/Logger.h"
#include "render/SpecimenRequest.h"

#include <QMutexLocker>

#include <vector>

namespace Kernova {

namespace {

// Shared by the workers of the process, so an id names one job. It begins at 1, which leaves the
// default id 0 of an unfilled Job without a match.
std::atomic<uint64_t> nextJobId{1};

bool isWebAddress(const QString& s)
{
    return s.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || s.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

}  // namespace

SpecimenWarmupWorker::SpecimenWarmupWorker(SpecimenDatabase* database, SpecimenRenderFunction render, QObject* parent)
    : QThread(parent), m_database(database), m_render(std::move(render)), m_previewText(kDefaultSpecimenText)
{
}

SpecimenWarmupWorker::~SpecimenWarmupWorker()
{
    // Runs while the mutex, the job list and the wait condition still exist, because run() uses
    // them until it returns.
    stop();
}

bool SpecimenWarmupWorker::sameJob(const Job& job, const SpecimenWarmupRequest& r)
{
    // Write time and size belong to the identity, so a font file replaced under the same path gets
    // a new job.
    const SpecimenWarmupRequest& j = job.request;
    return j.filePath == r.filePath && j.lastWriteTime == r.lastWriteTime && j.fileSize == r.fileSize
           && j.previewText == r.previewText && j.targetHeight == r.targetHeight;
}

void SpecimenWarmupWorker::startIfNeeded()
{
    if (m_enabled && !isRunning()) {
        // Cleared before start(), otherwise a worker that was stopped earlier would leave its loop
        // at the first check.
        m_stop = false;
        start(QThread::LowPriority);
    }
}

void SpecimenWarmupWorker::compactLocked()
{
    // The caller holds m_mutex. Removal moves the elements, so a Job pointer or iterator taken
    // earlier must not be used afterwards.
    m_jobs.removeIf([](const Job& j) { return j.state == 2 || j.state == 3; });
}

bool SpecimenWarmupWorker::outsideWindowLocked(const Job& job) const
{
    // A first row of -1 means that no viewport has been reported, and then nothing counts as
    // outside. With rows 40 to 60 and margins of 20 the window is 20 to 80: a job for row 85 from
    // an older viewport is outside, one stamped with the current serial is not.
    return m_firstRow >= 0 && job.viewportSerial < m_viewportSerial
           && (job.row < m_firstRow - m_marginBefore || job.row > m_lastRow + m_marginAfter);
}

int SpecimenWarmupWorker::pendingJobCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(std::count_if(m_jobs.begin(), m_jobs.end(), [](const Job& j) { return j.state == 0 || j.state == 1; }));
}

void SpecimenWarmupWorker::updateVisibleViewport(int firstRow, int lastRow, const QList<SpecimenWarmupRequest>& requests,
                                                 int marginBefore, int marginAfter, int startRow)
{
    // tryLock keeps the caller from waiting for the worker. From here to the unlock() below there
    // must be no early return, since no locker object releases the mutex.
    if (requests.isEmpty() || !m_mutex.tryLock())
        return;
    ++m_viewportSerial;
    m_firstRow = firstRow;
    m_lastRow = lastRow;
    m_marginBefore = marginBefore;
    m_marginAfter = marginAfter;
    const int windowFirst = std::max(0, firstRow - marginBefore), windowLast = lastRow + marginAfter;

    // Requests as the jobs will hold them, so a repeated wish is recognised.
    QList<SpecimenWarmupRequest> wanted = requests;
    for (SpecimenWarmupRequest& r : wanted) {
        if (r.previewText.isEmpty())
            r.previewText = m_previewText;
        if (r.targetHeight <= 0)
            r.targetHeight = m_defaultHeight;
    }

    for (Job& job : m_jobs) {
        if (job.state != 0)
            continue;
        if (job.generation < m_generation) {
            job.state = 3;
            continue;
        }
        const bool outside = job.row < windowFirst || job.row > windowLast;
        // The serial was raised above, so each pending job carries an older one here. Lying inside
        // the window therefore does not save a job; it must also appear in the new list.
        if (outside || job.viewportSerial < m_viewportSerial) {
            const bool stillWanted = job.generation == m_generation
                                     && std::any_of(wanted.begin(), wanted.end(),
                                                    [&](const SpecimenWarmupRequest& r) { return sameJob(job, r); });
            if (!stillWanted)
                job.state = 3;
        }
    }

    for (int i = 0; i < wanted.size(); ++i) {
        const int row = startRow + i;
        // With startRow 30, request 12 is row 42. If rows 40 to 60 are visible it gets 100, and a
        // row in the margins gets 80.
        const int priority = row >= firstRow && row <= lastRow ? 100 : 80;
        auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [&](const Job& j) { return sameJob(j, wanted[i]); });
        // The known job is moved to its new row instead of being queued twice. A stale one that
        // has not been compacted yet becomes pending again, which is why compactLocked() comes
        // after this loop.
        if (it != m_jobs.end()) {
            it->row = row;
            it->priority = priority;
            it->viewportSerial = m_viewportSerial;
            it->generation = m_generation;
            if (it->state == 3)
                it->state = 0;
            continue;
        }
        Job job;
        job.id = nextJobId.fetch_add(1);
        job.request = wanted[i];
        job.priority = priority;
        job.row = row;
        job.viewportSerial = m_viewportSerial;
        job.generation = m_generation;
        m_jobs.append(job);
    }
    compactLocked();
    m_wake.wakeAll();
    m_mutex.unlock();
    startIfNeeded();
}

void SpecimenWarmupWorker::setPreviewText(const QString& text)
{
    // Trimming serves only the test for blank text. Spaces around a real text are kept, and they
    // count as a change.
    const QString next = text.trimmed().isEmpty() ? kDefaultSpecimenText : text;
    {
        QMutexLocker lock(&m_mutex);
        if (next != m_previewText) {
            m_previewText = next;
            ++m_viewportSerial;
            ++m_generation;
            // A job already taken is left alone. run() sees the new generation after rendering and
            // discards the picture.
            for (Job& job : m_jobs)
                if (job.state == 0)
                    job.state = 3;
            compactLocked();
            m_wake.wakeAll();
        }
    }
    startIfNeeded();
}

void SpecimenWarmupWorker::setEnabled(bool enabled)
{
    // Disabling does not end the thread: a job in progress is completed, then run() idles in short
    // waits.
    m_enabled = enabled;
    {
        QMutexLocker lock(&m_mutex);
        m_wake.wakeAll();
    }
    startIfNeeded();
}

void SpecimenWarmupWorker::startFullLibraryWarmup(const QString&, int)
{
    logInfo("SpecimenWarmupWorker::startFullLibraryWarmup bypassed per Viewport-Only on-demand architecture.");
    // Listeners still get their end signal, with a total of 0.
    emit warmupFinished(0);
}

void SpecimenWarmupWorker::stop()
{
    // Set before the wake, so the woken thread finds it. A wake that falls between the thread's
    // check and its wait is lost, but those waits last at most 100 or 400 ms.
    m_stop = true;
    {
        QMutexLocker lock(&m_mutex);
        m_wake.wakeAll();
    }
    if (!isRunning())
        return;
    if (!wait(5000)) {
        logWarn("SpecimenWarmupWorker did not stop gracefully within 5000ms. Waiting for thread loop completion...");
        wait(5000);
    }
}

void SpecimenWarmupWorker::finishJob(uint64_t id)
{
    QMutexLocker lock(&m_mutex);
    // Searched by id because the list may have been changed or compacted during rendering. A job
    // that is gone by then is simply not found.
    for (Job& job : m_jobs)
        if (job.id == id)
            job.state = 2;
    compactLocked();
}

void SpecimenWarmupWorker::flush(QList<SpecimenCacheEntry>& batch, uint64_t batchGeneration,
                                 uint64_t snapshotGeneration)
{
    // A batch of an older text is discarded instead of written. The batch is empty afterwards in
    // either case.
    if (batchGeneration == snapshotGeneration && m_database)
        m_database->putSpecimenBatch(std::vector<SpecimenCacheEntry>(batch.begin(), batch.end()));
    batch.clear();
}

void SpecimenWarmupWorker::run()
{
    logInfo("SpecimenWarmupWorker thread started with Viewport-Only scheduler.");
    QList<SpecimenCacheEntry> batch;
    batch.reserve(10);
    uint64_t batchGeneration = 0;
    auto stopping = [this] { return m_stop || isInterruptionRequested(); };

    while (!stopping()) {
        Job job;
        QString text;
        int height = m_defaultHeight;
        uint64_t snapshotGeneration = 0;
        {
            QMutexLocker lock(&m_mutex);
            // A disabled worker takes nothing, so its jobs stay pending for
            // when it is enabled again.
            if (!m_enabled) {
                m_busy = false;
                m_wake.wait(&m_mutex, 100);
                continue;
            }
            Job* best = nullptr;
            for (Job& j : m_jobs) {
                if (j.state != 0)
                    continue;
                if (j.generation < m_generation || outsideWindowLocked(j)) {
                    j.state = 3;
                    continue;
                }
                // The first of equal priorities wins, and a visible job ends the search.
                // Priorities 80, 80, 100 select the third job; 80, 80 select the first.
                if (!best || j.priority > best->priority) {
                    const bool visible = j.priority >= 100 && (!best || j.priority > best->priority);
                    best = &j;
                    if (visible)
                        break;
                }
            }
            if (!best) {
                m_busy = false;
                compactLocked();
                m_wake.wait(&m_mutex, 400);
                continue;
            }
            best->state = 1;
            // Copied, because the pointer into m_jobs is good only while the lock is held and
            // rendering happens without it.
            job = *best;
            text = m_previewText.trimmed().isEmpty() ? kDefaultSpecimenText : m_previewText;
            if (job.request.targetHeight >= 1)
                height = job.request.targetHeight;
            m_busy = true;
            snapshotGeneration = m_generation;
        }
        if (stopping())
            break;

        const SpecimenWarmupRequest& r = job.request;
        if (r.filePath.isEmpty() || isWebAddress(r.filePath)) {
            finishJob(job.id);
            continue;
        }
        // The job's own text wins for rows that need one (symbol fonts).
        const QString wantedText = r.previewText.isEmpty() ? text : r.previewText;
        const auto specimen =
            prepareDefaultSpecimen(r.filePath, r.family, r.style, r.casing, r.axisValues, wantedText, height);
        if (specimen && m_database && !m_database->hasSpecimen(specimen->key)) {
            SpecimenRenderArgs args;
            args.fontPath = r.filePath;
            args.text = specimen->text;
            args.height = height;
            args.isColor = r.isColorFont;
            args.axes = specimen->axes;
            args.colour = kDefaultSpecimenColour;
            args.lineHeight = float(kDefaultLineHeight);
            const QImage image = m_render(args);
            bool stale;
            {
                QMutexLocker lock(&m_mutex);
                // Rendering took time without the lock, so the text or the viewport may have moved
                // on. The copy keeps the row and serial it was taken with.
                stale = job.generation != m_generation || outsideWindowLocked(job);
            }
            // A picture without ink (the font lacks the text) is not kept:
            // the provider would refuse it from the database anyway.
            if (!stale && !image.isNull() && !isBlankSpecimenImage(image, int(specimen->text.size()))) {
                int format = 1;
                const QImage stored = SpecimenDatabase::storedForm(image, format);
                const QByteArray data =
                    qCompress(reinterpret_cast<const uchar*>(stored.constBits()), qsizetype(stored.sizeInBytes()), -1);
                if (!data.isEmpty()) {
                    // A batch holds pictures of one generation, so that flush() can judge it by a
                    // single number. The first picture of a newer text throws the older ones out.
                    if (!batch.isEmpty() && job.generation != batchGeneration)
                        batch.clear();
                    if (batch.isEmpty())
                        batchGeneration = job.generation;
                    SpecimenCacheEntry e;
                    e.cacheKey = specimen->key;
                    e.filePath = r.filePath.toStdString();
                    e.lastWriteTime = specimen->stamp.lastWriteTime;
                    e.fileSize = specimen->stamp.size;
                    e.previewText = specimen->text.toStdString();
                    e.targetHeight = height;
                    e.width = stored.width();
                    e.height = stored.height();
                    e.format = format;
                    e.data = data;
                    batch.append(std::move(e));
                }
            }
            // Five pictures share one database call. A smaller rest stays in memory until later
            // jobs fill it or the thread ends.
            if (batch.size() >= 5)
                flush(batch, batchGeneration, snapshotGeneration);
        }
        finishJob(job.id);
        QThread::msleep(3);  // leaves the processor to the interface
    }

    uint64_t current;
    {
        QMutexLocker lock(&m_mutex);
        current = m_generation;
    }
    // What is left is written only when no text change made it stale.
    if (!batch.isEmpty())
        flush(batch, batchGeneration, current);
    m_busy = false;
    logInfo("SpecimenWarmupWorker thread exited cleanly.");
}

}  // namespace Kernova
