/*
 * Compares two lists of row keys and plans the removals and insertions that turn the old one into
 * the new. It gives no plan when a key repeats or when kept rows change order.
 */
#include "catalog/model/RowChanges.h"

#include <QHash>

#include <algorithm>

namespace {

// Key -> place; false when a key repeats.
bool placesByKey(const std::vector<QString>& keys, QHash<QString, int>& out)
{
    out.reserve(static_cast<qsizetype>(keys.size()));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (out.contains(keys[i]))
            return false;
        out.insert(keys[i], static_cast<int>(i));
    }
    return true;
}

}  // namespace

std::optional<RowChangePlan> planRowChanges(const std::vector<QString>& oldKeys, const std::vector<QString>& newKeys)
{
    QHash<QString, int> oldPlaces;
    QHash<QString, int> newPlaces;
    if (!placesByKey(oldKeys, oldPlaces) || !placesByKey(newKeys, newPlaces))
        return std::nullopt;

    RowChangePlan plan;
    plan.oldPlaceOfNew.assign(newKeys.size(), -1);
    int lastOld = -1;
    for (std::size_t n = 0; n < newKeys.size(); ++n) {
        const auto found = oldPlaces.constFind(newKeys[n]);
        if (found == oldPlaces.constEnd())
            continue;
        // The rows both lists hold must come in the same order.
        if (*found < lastOld)
            return std::nullopt;
        lastOld = *found;
        plan.oldPlaceOfNew[n] = *found;
    }

    const auto addRun = [](std::vector<RowChangePlan::Run>& runs, int place) {
        if (!runs.empty() && runs.back().first + runs.back().count == place)
            ++runs.back().count;
        else
            runs.push_back({place, 1});
    };
    for (std::size_t o = 0; o < oldKeys.size(); ++o) {
        if (!newPlaces.contains(oldKeys[o]))
            addRun(plan.removals, static_cast<int>(o));
    }
    // Removals count in old places, so they go last run first and leave earlier places valid. Old
    // A B C D to new A D E removes {1, 2}, then inserts {2, 1}.
    std::reverse(plan.removals.begin(), plan.removals.end());
    for (std::size_t n = 0; n < newKeys.size(); ++n) {
        if (plan.oldPlaceOfNew[n] < 0)
            addRun(plan.insertions, static_cast<int>(n));
    }
    return plan;
}
