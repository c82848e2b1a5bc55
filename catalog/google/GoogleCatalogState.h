#pragma once

#include <QString>

// Whether the Google Fonts catalogue is shown, and the state of its
// downloads (catalog/google/FontCatalogModelGoogle.cpp).
struct GoogleCatalogState {
    bool m_googleFontsEnabled = true;
    bool m_isLoadingGoogleCatalog = false;
    bool m_isDownloadingFont = false;
    QString m_downloadStatusText;
    double m_downloadProgress = 0.0;
    bool m_isBatchDownloadingGoogle = false;
    int m_batchDownloadGoogleCurrent = 0;
    int m_batchDownloadGoogleTotal = 0;
    double m_batchDownloadGoogleProgress = 0.0;
    QString m_batchDownloadGoogleStatusText;
};
