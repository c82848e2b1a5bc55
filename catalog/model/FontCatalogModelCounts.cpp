// Sidebar counts.
#include "catalog/FontCatalogModel.h"
#include "catalog/model/PostToModel.h"

#include "catalog/systemfonts/HiddenSystemFonts.h"
#include "catalog/organisation/OrganisationViews.h"  // recentWindowStart, shared with the Recent view
#include "db/FontDatabase.h"

#include <QDateTime>
#include <QReadLocker>

struct CategoryCounts {
    Kernova::CatalogStats stats;
    int google = 0;
    int googleColor = 0;
    int googleVariable = 0;
    int recent = 0;
    int mostUsed = 0;
};

namespace {

int low32(int64_t v)
{
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

}  // namespace

int FontCatalogModel::totalCount() const
{
    if (m_totalCount >= 1)
        return m_totalCount;
    auto lists = rowStore.read();
    return static_cast<int>(lists->allRows.size());
}

void FontCatalogModel::refreshStats()
{
    emit totalCountChanged();
    emit activeCountChanged();
    emit favoriteCountChanged();
}

void FontCatalogModel::updateCategoryCounts(bool preferCached)
{
    // One more refresh follows a running one, so that a change made
    // meanwhile is counted too.
    if (!countsRefresh.begin(preferCached))
        return;

    // The Google figures come from the rows held here, read now; before its
    // catalogue is loaded its count is unknown (-1) and it adds nothing.
    CategoryCounts google;
    {
        auto lists = rowStore.read();
        if (m_googleFontsEnabled) {
            for (const FontItem& row : lists->googleRows) {
                google.googleColor += row.isColor ? 1 : 0;
                google.googleVariable += row.isVariable ? 1 : 0;
            }
        }
        // Switched off, the catalogue counts nothing, whatever rows a late load left.
        google.google = !m_googleFontsEnabled ? 0 : lists->googleRows.isEmpty() ? -1 : static_cast<int>(lists->googleRows.size());
    }
    const CatalogServices s = services;
    const int timeFrame = m_recentTimeFrame;
    runModelTask<FontCatalogModel>(services.runTask, this, [s, timeFrame, preferCached, counts = google]() mutable
                                   -> std::function<void(FontCatalogModel&)> {
        Kernova::FontDatabase& db = *s.database;
        bool haveStats = false;
        if (preferCached) {
            counts.stats = db.getCachedCatalogStats();
            haveStats = counts.stats.totalFonts != 0;
        }
        if (!haveStats)
            counts.stats = db.getCatalogCategoryCounts(nullptr);
        // The fonts the user hid are in no view, so in no count.
        const QSet<QString> hidden = HiddenSystemFonts::snapshot();
        if (!hidden.isEmpty()) {
            std::vector<std::string> names;
            std::vector<std::string> paths;
            for (const QString& name : hidden)
                (name.contains(QLatin1Char('/')) ? paths : names).push_back(name.toStdString());
            std::vector<Kernova::DbFontRecord> records = db.getFontsByNames(names);
            if (!paths.empty()) {
                // Hidden paths are stored lower-cased, the catalogue keeps
                // each file's own spelling.
                std::vector<Kernova::SqlCondition> each;
                for (const std::string& path : paths)
                    each.push_back({"LOWER(file_path) = ?", {path}});
                std::vector<std::string> families;
                for (const Kernova::DbFontRecord& r : db.getFontsFiltered(Kernova::SqlCondition::anyOf(each), ""))
                    families.push_back(r.familyName);
                for (Kernova::DbFontRecord& r : db.getFontsByNames(families))
                    records.push_back(std::move(r));
            }
            HiddenSystemFonts::subtractHidden(counts.stats, hidden, records);
        }
        counts.recent = db.getRecentlyUsedCount(recentWindowStart(timeFrame, QDateTime::currentSecsSinceEpoch()));
        counts.mostUsed = db.getMostUsedCount();
        return [counts](FontCatalogModel& model) { model.applyCounts(counts); };
    });
}

void FontCatalogModel::applyCounts(const CategoryCounts& c)
{
    const std::optional<bool> queued = countsRefresh.finish();
    m_totalCount = low32(c.stats.totalFonts);
    m_uniqueLocalCount = low32(c.stats.uniqueLocal);
    const auto store = [this](int& member, int value, void (FontCatalogModel::*signal)()) {
        if (member == value)
            return;
        member = value;
        emit(this->*signal)();
    };
    store(m_systemCount, low32(c.stats.systemFonts), &FontCatalogModel::systemCountChanged);
    store(m_googleCount, c.google, &FontCatalogModel::googleCountChanged);
    store(m_adobeCount, low32(c.stats.adobeFonts), &FontCatalogModel::adobeCountChanged);
    store(m_colorCount, c.googleColor + low32(c.stats.colorFonts), &FontCatalogModel::colorCountChanged);
    store(m_openTypeCount, low32(c.stats.openTypeFonts), &FontCatalogModel::openTypeCountChanged);
    store(m_variableCount, c.googleVariable + low32(c.stats.variableFonts), &FontCatalogModel::variableCountChanged);
    store(m_recentCount, c.recent, &FontCatalogModel::recentCountChanged);
    store(m_mostUsedCount, c.mostUsed, &FontCatalogModel::mostUsedCountChanged);
    emit totalCountChanged();
    emit uniqueLocalCountChanged();
    emit activeCountChanged();
    emit favoriteCountChanged();
    if (queued)
        updateCategoryCounts(*queued);
}
