#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

namespace Kernova::Google {

// One file of the offline download.
struct GoogleBatchTask {
    QString family;
    QString url;
    QString alternateUrl;
    QString style;
};

// Reports of a batch, called from its threads; the catalogue posts them to
// its own thread. `style` of the task says which style's file it is.
struct GoogleBatchCallbacks {
    // The task's file was already in the cache (8000 bytes or more).
    std::function<void(const GoogleBatchTask& task, const QString& path)> onCached;
    // `total` files need a download; status "Preparing offline sync: 0 / total".
    std::function<void(int total, const QString& statusText)> onPrepared;
    // The task's file was fetched.
    std::function<void(const GoogleBatchTask& task, const QString& path)> onDownloaded;
    // One more task handled (fetched or failed).
    std::function<void(int handled, int total, double progress, const QString& statusText)> onProgress;
};

enum class GoogleBatchOutcome { AllCached, CatalogueUnreadable, Completed, Cancelled };

struct GoogleBatchResult {
    GoogleBatchOutcome outcome = GoogleBatchOutcome::Completed;
    int downloaded = 0;
    int total = 0;
    QString message;  // the toast
    bool success = false;
};

// Downloads every task whose file is not cached yet, four at a time on a
// private pool. A set `cancel` stops submitting; transfers already running
// finish (a set `abort` ends them too, for shut-down). Blocking.
using GoogleBatchResolver = std::function<QString(const GoogleBatchTask&, const std::atomic<bool>* abort)>;
GoogleBatchResult runGoogleBatchDownload(const QList<GoogleBatchTask>& tasks, const std::atomic<bool>& cancel,
                                         const GoogleBatchCallbacks& callbacks,
                                         const std::atomic<bool>* abort = nullptr, GoogleBatchResolver resolver = {});

// One Regular task per family of the catalogue document in effect, for a
// batch started before the catalogue was loaded. `readable` tells whether
// the document could be read.
QList<GoogleBatchTask> batchTasksFromCatalogDocument(bool* readable = nullptr);

inline constexpr int kBatchThreads = 4;

}  // namespace Kernova::Google
