/*
 * Tracks one catalogue load, one family's download and one batch, and runs their network work on a
 * pool of its own. The begin calls refuse a second start, and the matching end calls must follow
 * or later starts stay refused. Pool tasks see only the two atomic flags; the other members have
 * no lock and belong to one thread.
 */
#include "catalog/google/CatalogGoogle.h"

#include "google/GoogleRowDownloads.h"

CatalogGoogle::CatalogGoogle()
{
    m_pool.setMaxThreadCount(4);
}

CatalogGoogle::~CatalogGoogle()
{
    stop();
}

QList<FontItem> CatalogGoogle::viewRows(const QList<FontItem>& googleRows, const QString& search, int classification)
{
    const QString wanted = search.trimmed();
    QList<FontItem> shown;
    for (const FontItem& row : googleRows) {
        // The search matches family or category; a row failing both is dropped before the
        // classification is looked at.
        if (!wanted.isEmpty() && !row.family.contains(wanted, Qt::CaseInsensitive)
            && !row.category.contains(wanted, Qt::CaseInsensitive))
            continue;
        if (classification >= 0 && row.classification != classification)
            continue;
        shown.append(row);
    }
    return shown;
}

bool CatalogGoogle::viewMergesRows(int filterMode, bool colourAsked, bool variableAsked)
{
    if (filterMode == 5 || filterMode == 6)
        return true;
    return filterMode == 0 && (colourAsked || variableAsked);
}

bool CatalogGoogle::beginLoad()
{
    if (m_loading)
        return false;
    m_loading = true;
    return true;
}

void CatalogGoogle::downloadStarted(const QString& family)
{
    m_downloading = true;
    m_downloadProgress = 0.0;
    m_downloadStatusText = Kernova::Google::downloadStatusText(family);
}

void CatalogGoogle::downloadFinished()
{
    m_downloading = false;
    m_downloadProgress = 1.0;
    m_downloadStatusText.clear();
}

bool CatalogGoogle::beginBatch()
{
    if (m_batchRunning)
        return false;
    m_batchRunning = true;
    // Clears a cancel left from an earlier run, which would otherwise end this one at once.
    m_batchCancel = false;
    return true;
}

void CatalogGoogle::batchPrepared(int total, const QString& text)
{
    m_batchTotal = total;
    m_batchCurrent = 0;
    m_batchProgress = 0.0;
    m_batchStatusText = text;
}

void CatalogGoogle::batchProgressed(int handled, double progress, const QString& text)
{
    m_batchCurrent = handled;
    m_batchProgress = progress;
    m_batchStatusText = text;
}

void CatalogGoogle::batchFinished(bool keepText)
{
    m_batchRunning = false;
    if (!keepText)
        m_batchStatusText.clear();
}

bool CatalogGoogle::cancelBatch()
{
    if (!m_batchRunning)
        return false;
    // The batch still counts as running until batchFinished is called, so no new one can begin
    // while it winds down.
    m_batchCancel = true;
    m_batchStatusText = QStringLiteral("Cancelling offline sync...");
    return true;
}

void CatalogGoogle::run(std::function<void()> work)
{
    if (!m_abort)
        m_pool.start(std::move(work));
}

void CatalogGoogle::stop()
{
    // Both flags are set before the wait, so running tasks can end early and run() takes no more
    // work.
    m_abort = true;
    m_batchCancel = true;
    m_pool.waitForDone();
}
