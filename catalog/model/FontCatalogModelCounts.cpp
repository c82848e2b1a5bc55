// Sidebar counts.
#include "catalog/FontCatalogModel.h"
#include "catalog/model/PostToModel.h"

#include "catalog/systemfonts/HiddenSystemFonts.h"
#include "catalog/organisation/OrganisationViews.h"  // recentWindowStart, shared with the Recent view
#include "db/FontDatabase.h"

#include <QDateTime>
#include <QReadLocker>

int FontCatalogModel::totalCount() const
{
    if (sidebarCounts.total() >= 1)
        return sidebarCounts.total();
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
    if (!sidebarCounts.beginRefresh(preferCached))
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
    const int timeFrame = sidebarCounts.recentTimeFrame();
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
    const std::optional<bool> queued = sidebarCounts.finishRefresh();
    using Count = CatalogCounts::Count;
    for (const Count changed : sidebarCounts.take(c)) {
        switch (changed) {
        case Count::System: emit systemCountChanged(); break;
        case Count::Google: emit googleCountChanged(); break;
        case Count::Adobe: emit adobeCountChanged(); break;
        case Count::Color: emit colorCountChanged(); break;
        case Count::OpenType: emit openTypeCountChanged(); break;
        case Count::Variable: emit variableCountChanged(); break;
        case Count::Recent: emit recentCountChanged(); break;
        case Count::MostUsed: emit mostUsedCountChanged(); break;
        }
    }
    emit totalCountChanged();
    emit uniqueLocalCountChanged();
    emit activeCountChanged();
    emit favoriteCountChanged();
    if (queued)
        updateCategoryCounts(*queued);
}
