#pragma once

#include "catalog/model/CountsRefresh.h"
#include "db/FontDatabaseRecords.h"

#include <optional>
#include <vector>

// What one refresh of the sidebar counts read: the catalogue's statistics
// (the hidden fonts taken out), the Google figures from the rows held, and
// the usage views' counts.
struct CategoryCounts {
    Kernova::CatalogStats stats;
    int google = 0;
    int googleColor = 0;
    int googleVariable = 0;
    int recent = 0;
    int mostUsed = 0;
};

// The sidebar's counts as the model last published them, the time frame of
// the Recently Used count, and the single flight of their refresh
// (catalog/model/FontCatalogModelCounts.cpp).
class CatalogCounts {
public:
    // The counts that have a change signal of their own.
    enum class Count { System, Google, Adobe, Color, OpenType, Variable, Recent, MostUsed };

    // Shows the stored statistics before the first refresh ends; none when
    // there are none (an empty or new catalogue).
    void seed(const Kernova::CatalogStats& stats);
    // Takes a refresh's figures: the colour and variable counts add Google's.
    // The counts whose value changed, in the order of Count.
    std::vector<Count> take(const CategoryCounts& counts);
    // Google's count: -1 while its catalogue is not loaded, 0 when it is off.
    void setGoogle(int count) { m_google = count; }

    // The refresh's flight (see CountsRefresh).
    bool beginRefresh(bool preferCached) { return m_refresh.begin(preferCached); }
    std::optional<bool> finishRefresh() { return m_refresh.finish(); }

    // False when the frame is already `frame`.
    bool setRecentTimeFrame(int frame);
    int recentTimeFrame() const { return m_recentTimeFrame; }

    // The catalogue's total as last published; 0 before any.
    int total() const { return m_total; }
    int uniqueLocal() const { return m_uniqueLocal; }
    int system() const { return m_system; }
    int google() const { return m_google; }
    int adobe() const { return m_adobe; }
    int color() const { return m_color; }
    int openType() const { return m_openType; }
    int variable() const { return m_variable; }
    int recent() const { return m_recent; }
    int mostUsed() const { return m_mostUsed; }

private:
    int m_total = 0;
    int m_uniqueLocal = 0;
    int m_system = 0;
    int m_google = 0;
    int m_adobe = 0;
    int m_color = 0;
    int m_openType = 0;
    int m_variable = 0;
    int m_recent = 0;
    int m_mostUsed = 0;
    int m_recentTimeFrame = 0;
    CountsRefresh m_refresh;
};
