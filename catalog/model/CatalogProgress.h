#pragma once

#include "catalog/model/AssignIfChanged.h"

#include <QString>

// What the status bar and the start-up screen show: loading, ingestion,
// start-up, the classifier's run and the automatic tagger
// (catalog/model/FontCatalogModelProgress.cpp). Each change says whether
// anything changed, so that the model announces only changes.
class CatalogProgress {
public:
    // --- Loading and paging
    bool setLoading(bool loading) { return assignIfChanged(m_loading, loading); }
    bool loading() const { return m_loading; }
    bool setFetchingMore(bool fetching) { return assignIfChanged(m_fetchingMore, fetching); }
    bool fetchingMore() const { return m_fetchingMore; }
    bool setAutoTagging(bool tagging) { return assignIfChanged(m_autoTagging, tagging); }
    bool autoTagging() const { return m_autoTagging; }

    // --- Start-up
    bool setStartupProgress(int percent) { return assignIfChanged(m_startupProgress, percent); }
    bool setStartupStatusText(const QString& text) { return assignIfChanged(m_startupStatusText, text); }
    // False when start-up was already complete.
    bool completeStartup() { return assignIfChanged(m_startupComplete, true); }
    int startupProgress() const { return m_startupProgress; }
    QString startupStatusText() const { return m_startupStatusText; }
    bool startupComplete() const { return m_startupComplete; }

    // --- Ingestion of a watched folder: stage 1 indexes its files, stage 2
    // warms the preview cache of what was found.
    void beginScan(const QString& folderName);
    void indexed(int done, int total, const QString& fileName);
    void beginCaching(int fontCount);
    // The warm-up's reports; false (nothing changed) outside the caching stage.
    bool cachingProgress(int current, int total);
    bool cachingFinished(int total);
    // The folder could not be read or indexed: no stage.
    void abandonIngestion();
    // The ingestion is over and its words go.
    void clearIngestion();
    // A load of the catalogue ends the ingestion's display; its stage and
    // words stay as they were.
    void stopIngesting() { m_ingesting = false; }
    bool ingesting() const { return m_ingesting; }
    int ingestionStage() const { return m_ingestionStage; }
    int ingestionCurrent() const { return m_ingestionCurrent; }
    int ingestionTotal() const { return m_ingestionTotal; }
    QString ingestionStatusText() const { return m_ingestionStatusText; }

    // --- The classifier's run
    void classificationStarted(int unclassified);
    void classificationProgress(int current, int total);
    void classificationFinished(int analysed);
    bool classifying() const { return m_classifying; }
    int classificationCurrent() const { return m_classificationCurrent; }
    int classificationTotal() const { return m_classificationTotal; }
    QString classificationStatusText() const { return m_classificationStatusText; }

private:
    bool inCachingStage() const { return m_ingesting && m_ingestionStage == 2; }

    bool m_loading = false;
    bool m_fetchingMore = false;
    bool m_autoTagging = false;
    bool m_ingesting = false;
    int m_ingestionStage = 0;
    int m_ingestionCurrent = 0;
    int m_ingestionTotal = 0;
    QString m_ingestionStatusText;
    int m_startupProgress = 10;
    QString m_startupStatusText = QStringLiteral("Initializing typography engine...");
    bool m_startupComplete = false;
    bool m_classifying = false;
    int m_classificationCurrent = 0;
    int m_classificationTotal = 0;
    QString m_classificationStatusText;
};
