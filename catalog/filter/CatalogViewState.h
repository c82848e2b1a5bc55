#pragma once

#include "fontfile/SampleTexts.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>

// What the user chose to see: the view, search, sort, facets, property and
// advanced filters, the preview text, and the caches of the special views
// (catalog/filter/).
struct CatalogViewState {
    QString m_searchQuery;
    QString m_categoryFilter = QStringLiteral("All");
    int m_filterMode = 0;
    int m_gridColumns = 1;
    int m_sortMode = 0;
    bool m_groupByFamily = true;
    QString defaultPreviewText = QString::fromUtf8(Kernova::kDefaultSampleText);
    QString customPreviewText;
    bool m_nativeScriptPreviewEnabled = false;
    QString m_activeCollectionId;
    QString m_activeFolderPath;
    QStringList m_activeFilterTags;
    bool m_isRightBarOpen = false;
    bool m_includeSubCollectionFonts = true;
    bool m_facetVariable = false;
    bool m_facetColor = false;
    bool m_facetOpenType = false;
    bool m_facetMonospace = false;
    int m_filterClassification = -1;
    int m_filterWeight = -1;
    int m_filterWidth = -1;
    int m_filterXHeight = -1;
    int m_filterContrast = -1;
    int m_filterCase = -1;
    int m_filterMonospace = -1;
    QString designerFilter;
    QString foundryFilter;
    QString scriptFilter;
    int minGlyphs = 0;
    QString licenseFilter;
    bool filterIsVariable = false;
    bool filterIsColor = false;
    bool filterIsOtf = false;
    bool filterIsTtf = false;
    QStringList m_designerSuggestions;
    QStringList m_foundrySuggestions;
    QVariantList m_designerDirectory;
    QVariantList m_foundryDirectory;
    QHash<QString, QPair<qint64, int>> usageByFamily;  // family key -> (last use, count)
    QString activeCacheKey;
    QString activeBuildKey;  // key of the Active build in flight
};
