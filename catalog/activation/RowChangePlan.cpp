/*
 * Turns a loose list of changed row numbers into an ordered plan of announcements.
 */
#include "catalog/activation/RowChangePlan.h"

#include <algorithm>
#include <functional>

std::vector<RowChange> planRowChanges(const ShownRows& rows, QList<int> changed, bool activeView)
{
    std::sort(changed.begin(), changed.end(), std::greater<int>());
    // Only neighbouring duplicates are dropped, so the sort has to come first: 2, 5, 2 becomes 5,
    // 2.
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    std::vector<RowChange> plan;
    plan.reserve(static_cast<size_t>(changed.size()));
    for (int i : changed) {
        if (i < 0 || i >= rows.size())
            continue;
        plan.push_back({i, activeView && !rows.at(i).isActivated});
    }
    return plan;
}
