#pragma once

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

// How a list of rows becomes another as removals then insertions, with the
// rows both lists hold kept in place: what a list model tells its views
// when a reload of the same view finds a few rows more or fewer, so that
// the rows that stay keep their delegates (and what they show).
//
// Rows are compared by key. There is no plan when a key repeats in either
// list, or when the rows both lists hold are not in the same order there
// (a move is not expressed: the caller shows the new list whole instead).
struct RowChangePlan {
    struct Run {
        int first = 0;  // a place in the old list (removals) or the new one (insertions)
        int count = 0;
    };
    // Places of the old list to remove, last first: applying them in this
    // order leaves every earlier place where it was.
    std::vector<Run> removals;
    // Places of the new list to insert, first first: once the removals are
    // made, each run goes where the new list has it.
    std::vector<Run> insertions;
    // For each place of the new list, its place in the old list, or -1 for
    // a row the old list does not hold.
    std::vector<int> oldPlaceOfNew;
};

std::optional<RowChangePlan> planRowChanges(const std::vector<QString>& oldKeys, const std::vector<QString>& newKeys);
