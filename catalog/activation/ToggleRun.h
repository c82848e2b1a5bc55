#pragma once
// The engine calls of one toggle (a family or one of its styles), plain
// code for the pool: each target resolved to a local file (a Google
// family's file fetched when it is activated), handed to the engine, and
// the answers kept for the catalogue model to apply on the GUI thread.
#include "catalog/model/FontItem.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class FontActivator;

// What a toggle hands to its pool task and, with the engine's answers, to
// its continuation.
struct ToggleActivationJob {
    int familyId = 0;
    QString familyName;
    QList<ActivationTarget> targets;
    bool activate = true;
    int styleIndex = -1;
    bool isGoogle = false;
    // Filled in by the task, in target order.
    QStringList resolvedPaths;
    bool allResolved = true;
    QHash<QString, bool> fileStates;  // activation key -> state after the engine call
    int succeeded = 0;
    QStringList errors;  // the engine's messages, one per failed file
};

// Runs the job's targets on `engine`, filling in its answers.
void runToggleFiles(FontActivator& engine, ToggleActivationJob& job);

struct HeldRows;

// The shown rows of a finished toggle (isRowOfToggle): an activation that
// succeeded counts as a use of each at `now`. Returns `changed` with those
// rows added once each.
QList<int> markRowsOfToggle(HeldRows& lists, const ToggleActivationJob& job, int64_t now, QList<int> changed);
