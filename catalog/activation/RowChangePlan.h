#pragma once
// How the shown rows an activation changed are announced: each once, the
// last first (so a removal never moves a row still to come); in the Active
// view a row that is no longer active leaves the view instead.
#include "catalog/model/ShownRows.h"

#include <QList>

#include <vector>

struct RowChange {
    int row = -1;
    bool remove = false;
};

// The announcements for `changed` (rows out of range are left out).
std::vector<RowChange> planRowChanges(const ShownRows& rows, QList<int> changed, bool activeView);
