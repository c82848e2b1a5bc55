#pragma once

#include "catalog/model/CatalogFilterSnapshot.h"
#include "db/SqlCondition.h"

#include <QMutex>
#include <QSet>
#include <QString>

#include <vector>

// The families with a hydration in flight and the view state their rows are
// built with. Row snapshots schedule hydration from other threads, so both
// are under the queue's own lock, taken after the row store's
// (catalog/model/FontCatalogModelHydration.cpp).
class HydrationQueue {
public:
    // The view state a hydration task builds its rows with.
    struct Inputs {
        QString previewText;
        bool hasCustomPreviewText = false;
        int classificationFilter = -1;
        CatalogFilterSnapshot filter;
        // The view's condition: a row is built from the records it admits.
        Kernova::SqlCondition where;
    };
    // The families a schedule claimed (their places in the keys offered)
    // and the inputs to build them with, taken together.
    struct Claim {
        std::vector<size_t> claimed;
        Inputs inputs;
    };

    void setInputs(Inputs inputs);
    Inputs inputs() const;
    // Claims the families (row keys) not yet in flight; a key offered twice
    // is claimed once.
    Claim claim(const std::vector<QString>& familyKeys);
    // Their hydration ended (applied or dropped).
    void release(const std::vector<QString>& familyKeys);
    // Work asked for old rows gives way to new ones.
    void forgetPending();
    QSet<QString> pending() const;

private:
    mutable QMutex m_mutex;
    QSet<QString> m_pending;
    Inputs m_inputs;
};
