#pragma once

#include <QString>

// What the status bar and the start-up screen show: loading, ingestion,
// start-up, the classifier's run and the automatic tagger
// (catalog/model/FontCatalogModelProgress.cpp).
struct CatalogProgressState {
    bool m_isLoading = false;
    bool m_isFetchingMore = false;
    bool m_isAutoTagging = false;
    bool m_isIngesting = false;
    int m_ingestionStage = 0;
    int m_ingestionCurrent = 0;
    int m_ingestionTotal = 0;
    QString m_ingestionStatusText;
    int m_startupProgress = 10;
    QString m_startupStatusText = QStringLiteral("Initializing typography engine...");
    bool m_isStartupComplete = false;
    bool m_isAiClassifying = false;
    int m_aiClassificationCurrent = 0;
    int m_aiClassificationTotal = 0;
    QString m_aiClassificationStatusText;
};
