#pragma once

#include "catalog/model/FontItem.h"

#include <QList>
#include <QString>

#include <functional>

namespace Kernova {
class SpecimenWarmupWorker;
}

// The rows on screen and the specimen warm-up that renders ahead of them
// (catalog/model/FontCatalogModelHydration.cpp).
class ViewportWarmup {
public:
    // What the model hands the warm-up worker for the visible rows: the
    // visible range, the requests, the margins and the first row of the
    // widened window.
    using Handler = std::function<void(int firstRow, int lastRow, const QList<SpecimenWarmupRequest>& requests,
                                       int marginBefore, int marginAfter, int startRow)>;

    void setWorker(Kernova::SpecimenWarmupWorker* worker) { m_worker = worker; }
    Kernova::SpecimenWarmupWorker* worker() const { return m_worker; }
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // The grid shows rows `first`..`last`; `specimenHeight` is the pixel
    // height its cards ask specimens at (the last one given stays when it
    // is not positive).
    void show(int first, int last, int specimenHeight);
    bool hasVisibleRows() const { return m_first >= 0 && m_last >= m_first; }
    int firstVisible() const { return m_first; }
    int lastVisible() const { return m_last; }
    int specimenHeight() const { return m_specimenHeight; }
    // Hands the requests to the worker's handler; none when there are none.
    void request(int first, int last, const QList<SpecimenWarmupRequest>& requests, int margin, int startRow) const;

private:
    int m_first = -1;
    int m_last = -1;
    Kernova::SpecimenWarmupWorker* m_worker = nullptr;
    Handler m_handler;
    // round(36 × 1.4): the cards' height at the grid's default size.
    int m_specimenHeight = 50;
};
