#pragma once

#include "db/SqlCondition.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the loads and paging keep between calls: the generation that drops
// stale results, the view the rows show, the paging cursor and the
// once-only follow-ups of the first load (catalog/model/FontCatalogModelLoad.cpp).
class CatalogLoads {
public:
    // The choices that make a view: a load of the view shown is applied as
    // a change of its rows (the rows that stay keep their cards), a load of
    // another view replaces them all.
    struct ViewChoices {
        int filterMode = 0;
        int sortMode = 0;
        QString search;
        QString category;
        QString collectionId;
        QStringList tags;
        int classification = -1;
        bool grouped = true;
        std::string whereSql;
        std::vector<Kernova::SqlValue> whereValues;
        bool operator==(const ViewChoices&) const = default;
    };

    // --- Generations. The counter is shared with the load tasks, which stop
    // early once it moves on; any thread may read it.
    std::shared_ptr<std::atomic<qint64>> generationCounter() const { return m_generation; }
    qint64 generation() const { return m_generation->load(); }
    bool isCurrent(qint64 generation) const { return m_generation->load() == generation; }
    // Drops every result still on its way.
    qint64 advanceGeneration() { return ++*m_generation; }
    // A new load: a new generation, the newest request, nothing paged yet.
    qint64 requestLoad();
    // Whether `generation` is the newest load asked for; its result, even
    // when dropped as stale, ends the loading state.
    bool isLatestRequest(qint64 generation) const { return generation == m_latestRequest; }

    // --- The view the rows show
    // True when a load of `view` changes the rows shown in place.
    bool showsView(const ViewChoices& view) const { return m_loadedView && *m_loadedView == view; }
    void beginApplying() { m_applying = true; }
    void endApplying(const ViewChoices& view);
    // The rows were replaced another way (a reset no load made): the next
    // load replaces them all.
    void rowsReplacedOutsideALoad();

    // --- Paging
    void setCursor(int loaded, int total);
    int loadedCount() const { return m_loadedCount; }
    int totalAvailable() const { return m_totalAvailable; }
    bool hasMorePages() const { return m_loadedCount < m_totalAvailable; }
    void pageRead(int families) { m_loadedCount += families; }
    void allPagesRead() { m_loadedCount = m_totalAvailable; }
    void setFetchMoreEnabled(bool enabled) { m_fetchMoreEnabled = enabled; }
    bool fetchMoreEnabled() const { return m_fetchMoreEnabled; }

    // --- Once-only follow-ups: each take answers true once.
    bool takeInitialCountsRequest() { return takeOnce(m_initialCountsRequested); }
    bool takeFirstApplied() { return takeOnce(m_anyLoadApplied); }
    // The scan of an empty library is asked for once, by a load that finds
    // it empty or by the first start.
    void markEmptyLibraryScanAsked() { m_emptyLibraryScanRequested = true; }
    bool emptyLibraryScanAsked() const { return m_emptyLibraryScanRequested; }
    bool anyLoadApplied() const { return m_anyLoadApplied; }

    // --- What the cached views' keys depend on
    // An activation changed the library's rows.
    void libraryChanged() { ++m_libraryRevision; }
    int libraryRevision() const { return m_libraryRevision; }

    // The side load of the path-to-family map: false when one already runs.
    bool beginPathToFamilyLoad() { return !m_pathToFamilyLoading.exchange(true); }
    void endPathToFamilyLoad() { m_pathToFamilyLoading = false; }

private:
    static bool takeOnce(bool& done)
    {
        if (done)
            return false;
        done = true;
        return true;
    }

    std::shared_ptr<std::atomic<qint64>> m_generation = std::make_shared<std::atomic<qint64>>(0);
    qint64 m_latestRequest = 0;
    // What the last applied load showed; none once the rows were replaced
    // another way.
    std::optional<ViewChoices> m_loadedView;
    bool m_applying = false;
    int m_loadedCount = 0;
    int m_totalAvailable = 0;
    bool m_fetchMoreEnabled = false;
    bool m_initialCountsRequested = false;
    bool m_emptyLibraryScanRequested = false;
    bool m_anyLoadApplied = false;
    int m_libraryRevision = 0;
    std::atomic<bool> m_pathToFamilyLoading{false};
};
