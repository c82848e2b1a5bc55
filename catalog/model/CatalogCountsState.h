#pragma once

#include "catalog/model/CountsRefresh.h"

// The sidebar's counts as the model last published them, and the single
// flight of their refresh (catalog/model/FontCatalogModelCounts.cpp).
struct CatalogCountsState {
    int m_totalCount = 0;
    int m_uniqueLocalCount = 0;
    int m_systemCount = 0;
    int m_googleCount = 0;
    int m_adobeCount = 0;
    int m_colorCount = 0;
    int m_openTypeCount = 0;
    int m_variableCount = 0;
    int m_recentCount = 0;
    int m_mostUsedCount = 0;
    int m_recentTimeFrame = 0;
    CountsRefresh countsRefresh;
};
