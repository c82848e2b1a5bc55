/*
 * Runs the offline download of Google fonts and builds its task list from the catalogue document.
 * A batch first sorts out tasks whose file is already cached, then hands the rest to a private
 * thread pool and blocks until that pool is idle. Workers share two atomic counters and the
 * caller's cancel flag. onCached and onPrepared run on the calling thread, onDownloaded and
 * onProgress on the workers, so these two can be called concurrently.
 */
#include "google/GoogleBatchDownload.h"

#include "google/GoogleCatalog.h"
#include "google/GoogleCatalogDocument.h"
#include "google/GoogleEndpoints.h"
#include "google/GoogleFontCache.h"
#include "google/GoogleFontResolver.h"
#include "platform/Logger.h"

#include <QFileInfo>
#include <QThreadPool>

#include <memory>

namespace Kernova::Google {

GoogleBatchResult runGoogleBatchDownload(const QList<GoogleBatchTask>& tasks, const std::atomic<bool>& cancel,
                                         const GoogleBatchCallbacks& callbacks, const std::atomic<bool>* abort,
                                         GoogleBatchResolver resolver)
{
    // An empty resolver means the real one; passing another replaces the fetching step without
    // touching the batch logic.
    if (!resolver)
        resolver = [](const GoogleBatchTask& t, const std::atomic<bool>* stop) {
            return resolveFontPath(t.url, t.alternateUrl, t.family, t.style, stop);
        };
    GoogleBatchResult result;
    ensureCacheDirectory();
    if (tasks.isEmpty()) {
        // An empty list is taken as a failed catalogue read, and success keeps its default of
        // false.
        result.outcome = GoogleBatchOutcome::CatalogueUnreadable;
        result.message = QStringLiteral("The Google Fonts catalog could not be read; nothing was downloaded.");
        return result;
    }

    QList<GoogleBatchTask> pending;
    for (const GoogleBatchTask& task : tasks) {
        const QString local = resolveLocalFontFile(task.url, task.alternateUrl, task.family, task.style);
        // A local copy below kUsableCopyBytes does not count as cached and is queued again.
        if (!local.isEmpty() && fileHasAtLeast(local, kUsableCopyBytes)) {
            if (callbacks.onCached)
                callbacks.onCached(task, local);
        } else {
            pending.append(task);
        }
    }
    // Cached tasks are outside the total, so progress runs over the files still to fetch.
    result.total = int(pending.size());
    if (pending.isEmpty()) {
        result.outcome = GoogleBatchOutcome::AllCached;
        result.message = QStringLiteral("All Google Fonts are already cached locally.");
        result.success = true;
        return result;
    }
    if (callbacks.onPrepared)
        callbacks.onPrepared(result.total, QStringLiteral("Preparing offline sync: 0 / %1").arg(result.total));

    // Declared outside the pool's block, because the workers hold references to these counters
    // until waitForDone returns.
    std::atomic<int> handled{0};
    std::atomic<int> downloaded{0};
    const int total = result.total;
    {
        QThreadPool pool;
        pool.setMaxThreadCount(kBatchThreads);
        for (const GoogleBatchTask& task : pending) {
            if (cancel.load())
                break;
            // The task is copied into the job since the loop variable moves on; the rest is
            // captured by reference, which holds because this function waits for the pool before
            // it returns.
            pool.start([&, task] {
                // Jobs queued before the cancel still start, so they test the flag again and leave
                // without counting as handled.
                if (cancel.load())
                    return;
                const QString path = resolver(task, abort);
                if (!path.isEmpty() && QFileInfo::exists(path)) {
                    downloaded.fetch_add(1);
                    if (callbacks.onDownloaded)
                        callbacks.onDownloaded(task, path);
                }
                // fetch_add returns the old value, so each job gets its own n. The third of 8
                // gives 0.375, shown as 37%. Reports from different workers may arrive out of
                // order.
                const int n = handled.fetch_add(1) + 1;
                const double progress = total > 0 ? double(n) / total : 1.0;
                if (callbacks.onProgress)
                    callbacks.onProgress(n, total, progress,
                                         QStringLiteral("Caching %1: %2 / %3 (%4%)")
                                             .arg(task.family)
                                             .arg(n)
                                             .arg(total)
                                             .arg(int(progress * 100)));
            });
        }
        pool.waitForDone();
    }
    result.downloaded = downloaded.load();
    // A cancel that arrives after the last transfer still reports the batch as cancelled.
    if (cancel.load()) {
        result.outcome = GoogleBatchOutcome::Cancelled;
        result.message = QStringLiteral("Offline download stopped: %1 fonts ready.").arg(result.downloaded);
        result.success = false;
    } else {
        result.outcome = GoogleBatchOutcome::Completed;
        result.message = QStringLiteral("Offline sync completed: %1 of %2 Google Fonts downloaded.")
                             .arg(result.downloaded)
                             .arg(result.total);
        result.success = true;
    }
    return result;
}

QList<GoogleBatchTask> batchTasksFromCatalogDocument(bool* readable)
{
    QList<GoogleBatchTask> out;
    QByteArray bytes;
    if (!readWholeDocument(chosenCatalogPath(), bytes)) {
        if (readable)
            *readable = false;
        return out;
    }
    const GoogleEndpoints endpoints = GoogleEndpoints::current();
    bool ok = false;
    std::size_t skipped = 0;
    const auto tasks = catalogDownloadTasks(std::string_view(bytes.constData(), std::size_t(bytes.size())), &ok, &skipped);
    if (skipped > 0)
        logWarn(QStringLiteral("GoogleBatchDownload: Skipped %1 malformed entries of the catalogue download list")
                    .arg(skipped)
                    .toStdString());
    for (const CatalogDownloadTask& t : tasks) {
        const auto address = [&](const std::string& url) {
            const QString rebased = endpoints.rebase(QString::fromStdString(url));
            // A disallowed address becomes an empty string; the family keeps its task.
            return endpoints.isAllowed(rebased) ? rebased : QString();
        };
        out.append({QString::fromStdString(t.family), address(t.url), address(t.alternateUrl), QStringLiteral("Regular")});
    }
    if (readable)
        *readable = ok;
    return out;
}

}  // namespace Kernova::Google
