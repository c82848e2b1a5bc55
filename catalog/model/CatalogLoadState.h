#pragma once

#include "catalog/model/CatalogFilterSnapshot.h"
#include "catalog/model/FontItem.h"
#include "db/SqlCondition.h"

#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Kernova {
class SpecimenWarmupWorker;
}

// What the loads, paging, hydration and the specimen warm-up keep between
// calls (catalog/model/FontCatalogModelLoad.cpp,
// FontCatalogModelHydration.cpp, FontCatalogModelSideLoads.cpp).
struct CatalogLoadState {
    // What the model hands the warm-up worker for the visible rows: the
    // visible range, the requests, the margins and the first row of the
    // widened window.
    using WarmupViewportHandler = std::function<void(int firstRow, int lastRow,
                                                     const QList<SpecimenWarmupRequest>& requests,
                                                     int marginBefore, int marginAfter, int startRow)>;
    // The view state a hydration task builds its rows with.
    struct HydrationInputs {
        QString previewText;
        bool hasCustomPreviewText = false;
        int classificationFilter = -1;
        CatalogFilterSnapshot filter;
        // The view's condition: a row is built from the records it admits.
        Kernova::SqlCondition where;
    };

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
    // What the last applied load showed; none once the rows were replaced
    // another way (a reset the load did not make).
    std::optional<ViewChoices> loadedView;
    bool applyingLoad = false;

    int libraryRevision = 0;
    int loadedCount = 0;
    int totalAvailable = 0;
    bool fetchMoreEnabled = false;
    // Shared with the load tasks, which stop early once it moves on.
    std::shared_ptr<std::atomic<qint64>> loadGeneration = std::make_shared<std::atomic<qint64>>(0);
    // Generation of the newest load request; its result, even when dropped
    // as stale, ends the loading state.
    qint64 latestLoadRequest = 0;
    int firstVisibleRow = -1;
    int lastVisibleRow = -1;
    // Families (their row keys) with an asynchronous hydration in flight,
    // and the hydration inputs; both under hydrationMutex, since row
    // snapshots schedule from other threads.
    mutable QSet<QString> pendingHydrationRows;
    HydrationInputs hydrationInputs;
    mutable QMutex hydrationMutex;
    Kernova::SpecimenWarmupWorker* warmupWorker = nullptr;
    WarmupViewportHandler warmupViewportHandler;
    // round(36 × 1.4): the cards' height at the grid's default size.
    int warmupSpecimenHeight = 50;
    // Once-only follow-ups of the first applied load.
    bool initialCountsRequested = false;
    bool emptyLibraryScanRequested = false;
    bool anyLoadApplied = false;
    std::atomic<bool> systemScanRunning{false};
    std::atomic<bool> pathToFamilyLoading{false};
};
