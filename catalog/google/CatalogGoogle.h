#pragma once

#include "catalog/model/FontItem.h"

#include <QList>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>

// The Google Fonts side of the catalogue, on the GUI thread: whether the
// catalogue document is loading, the download of one family and the
// offline download of every family (what the status bar shows of them),
// and the pool of their network work. It stops and drains that work
// before it goes, so no task outlives it. The model emits the signals.
class CatalogGoogle {
public:
    CatalogGoogle();
    ~CatalogGoogle();
    CatalogGoogle(const CatalogGoogle&) = delete;
    CatalogGoogle& operator=(const CatalogGoogle&) = delete;

    // The rows of the Google view: the held Google rows whose family or
    // category holds `search` (case ignored, outer spaces trimmed) and, for
    // a classification of 0 or more, that classification.
    static QList<FontItem> viewRows(const QList<FontItem>& googleRows, const QString& search, int classification);
    // Whether a view shows Google rows beside the library's: the Google
    // colour and variable views, and the library view while colour or
    // variable fonts are asked for.
    static bool viewMergesRows(int filterMode, bool colourAsked, bool variableAsked);

    // --- Loading the catalogue document
    bool isLoading() const { return m_loading; }
    // False when a load runs already.
    bool beginLoad();
    void endLoad() { m_loading = false; }

    // --- One family's download
    bool isDownloading() const { return m_downloading; }
    QString downloadStatusText() const { return m_downloadStatusText; }
    double downloadProgress() const { return m_downloadProgress; }
    void downloadStarted(const QString& family);
    void downloadFinished();

    // --- The offline download of every family
    bool isBatchRunning() const { return m_batchRunning; }
    int batchCurrent() const { return m_batchCurrent; }
    int batchTotal() const { return m_batchTotal; }
    double batchProgress() const { return m_batchProgress; }
    QString batchStatusText() const { return m_batchStatusText; }
    // False when one runs already.
    bool beginBatch();
    void batchPrepared(int total, const QString& text);
    void batchProgressed(int handled, double progress, const QString& text);
    // The run ended; its last text stays when `keepText` (a message the
    // user still needs).
    void batchFinished(bool keepText);
    // Asks the run to stop; false when none runs.
    bool cancelBatch();
    std::atomic<bool>& batchCancelFlag() { return m_batchCancel; }

    // --- Network work
    // Runs `work` on the pool unless stopped.
    void run(std::function<void()> work);
    // Set once stop() is called: transfers watch it and end early.
    const std::atomic<bool>* abortFlag() const { return &m_abort; }
    // Ends the transfers and waits for every task.
    void stop();

private:
    bool m_loading = false;
    bool m_downloading = false;
    QString m_downloadStatusText;
    double m_downloadProgress = 0.0;
    bool m_batchRunning = false;
    int m_batchCurrent = 0;
    int m_batchTotal = 0;
    double m_batchProgress = 0.0;
    QString m_batchStatusText;
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_batchCancel{false};
    // Last, so it is drained before the flags its tasks read go.
    QThreadPool m_pool;
};
