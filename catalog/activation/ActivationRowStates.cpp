#include "catalog/activation/ActivationRowStates.h"

#include "activation/FontActivator.h"
#include "catalog/activation/ActivationSupport.h"

#include <algorithm>

using namespace Kernova::CatalogActivation;

namespace ActivationRowStates {

QList<int> applyFileStates(CatalogRowStore& rowStore, const QHash<QString, bool>& states, const int64_t* expiresAt)
{
    QList<int> changedVisible;
    if (states.isEmpty())
        return changedVisible;
    auto lists = rowStore.write();
    const HeldRows::SharedLists shared = lists->detachHeldLists();
    for (QList<FontItem>* list : {&lists->allRows, &lists->cachedLibraryRows, &lists->cachedSystemRows}) {
        for (FontItem& item : *list)
            applyStatesToItem(item, states, expiresAt);
    }
    for (int i = 0; i < lists->rows.size(); ++i) {
        if (applyStatesToItem(lists->rows[i], states, expiresAt))
            changedVisible << i;
    }
    lists->reattachHeldLists(shared);
    return changedVisible;
}

QList<int> recomputeActivationStates(CatalogRowStore& rowStore, FontActivator& eng, bool& anyChanged)
{
    QSet<QString> activeKeys;
    for (const std::string& p : eng.getActiveFonts())
        activeKeys.insert(activationKey(QString::fromStdString(p)));
    // Expiry by file; entries without an expiry ("session") are left out.
    QHash<QString, int64_t> expiries;
    for (const TimedActivation& t : eng.getTimedActivations()) {
        if (t.expiresAt != 0) {
            const QString k = activationKey(QString::fromStdString(t.filePath));
            expiries.insert(k, std::max(expiries.value(k), t.expiresAt));
        }
    }

    auto recompute = [&](FontItem& item) {
        if (!item.hydrated && item.styles.isEmpty() && item.filePath.isEmpty())
            return false;  // a stub: its state arrives with its files
        bool changed = false;
        bool any = false;
        int64_t expires = 0;
        auto activeFile = [&](const QString& path, const QString& local) {
            return activeKeys.contains(activationKey(path))
                   || (!local.isEmpty() && activeKeys.contains(activationKey(local)));
        };
        if (item.styles.isEmpty()) {
            any = activeFile(item.filePath, item.localPath);
        } else {
            for (FontStyleItem& s : item.styles) {
                const bool on = activeFile(s.filePath, s.localPath);
                if (s.isActivated != on) {
                    s.isActivated = on;
                    changed = true;
                }
                any = any || on;
                if (!expiries.isEmpty())
                    expires = std::max(expires, expiries.value(activationKey(s.filePath)));
            }
        }
        if (!expiries.isEmpty() && expires == 0)
            expires = expiries.value(activationKey(item.filePath));
        if (!any)
            expires = 0;
        if (item.isActivated != any || item.timedExpiresAt != expires) {
            item.isActivated = any;
            item.timedExpiresAt = expires;
            changed = true;
        }
        return changed;
    };

    QList<int> changedRows;
    auto lists = rowStore.write();
    const HeldRows::SharedLists shared = lists->detachHeldLists();
    for (QList<FontItem>* list : {&lists->allRows, &lists->cachedLibraryRows, &lists->cachedSystemRows})
        for (FontItem& item : *list)
            anyChanged = recompute(item) || anyChanged;
    for (int i = 0; i < lists->rows.size(); ++i) {
        if (recompute(lists->rows[i])) {
            anyChanged = true;
            changedRows << i;
        }
    }
    lists->reattachHeldLists(shared);
    return changedRows;
}

}  // namespace ActivationRowStates
