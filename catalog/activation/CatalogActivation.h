#pragma once

#include "catalog/activation/ActivationBatch.h"

#include <QSet>
#include <QTimer>

class FontActivator;

// The catalogue's activation state, on the GUI thread: the engine the
// commands drive (set before the first command), the paced batch, the
// families with a toggle in flight, and the two timers (the batch's next
// step; the one-second tick of the timed activations). The model runs the
// engine calls and emits the signals.
class CatalogActivation {
public:
    CatalogActivation();

    FontActivator& engine() const;
    void setEngine(FontActivator* engine) { m_engine = engine; }

    bool isPending(int familyId) const { return m_pending.contains(familyId); }
    // False when the family already has a toggle in flight.
    bool markPending(int familyId);
    void clearPending(int familyId) { m_pending.remove(familyId); }

    ActivationBatch& batch() { return m_batch; }
    const ActivationBatch& batch() const { return m_batch; }
    QTimer& batchTimer() { return m_batchTimer; }
    QTimer& expiryTimer() { return m_expiryTimer; }

    // Files the engine refused in the last run of families.
    int engineFailuresOfLastRun = 0;

private:
    FontActivator* m_engine = nullptr;
    ActivationBatch m_batch;
    QSet<int> m_pending;
    QTimer m_batchTimer;
    QTimer m_expiryTimer;
};
