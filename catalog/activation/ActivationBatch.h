#pragma once

#include "catalog/model/FontItem.h"

#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

struct HeldRows;

// A paced batch of activations or deactivations: the families it was asked
// for, a few of them per step, and its progress. Ids are given per load, so
// each is tied to its family's key when the batch begins: a load while the
// batch runs never hands an id to another family. A batch larger than the
// limit waits (parked) until the user confirms it. Plain state of the GUI
// thread; the model runs the steps on the engine and emits the signals.
class ActivationBatch {
public:
    // Families per step, and the size above which a batch waits for the
    // user's word.
    static constexpr int kStepSize = 6;
    static constexpr int kConfirmLimit = 300;

    // Parks `ids` when they are more than the limit; true when parked.
    bool parkIfLarge(bool active, const QList<int>& ids);
    // The parked batch, given up; false when none was parked.
    bool takeParked(bool& active, QList<int>& ids);

    // Starts a batch of `ids` as the rows held now name them.
    void begin(bool active, const QList<int>& ids, const HeldRows& lists);
    // The families of the next step, found by id while the rows are those
    // of the load the batch began in, else by key; families no longer held
    // and those `eligible` refuses are skipped (they still count as done).
    QList<FontItem> takeStep(const HeldRows& lists, const std::function<bool(const FontItem&)>& eligible);
    // A step ended with `failedFiles` files the engine refused; true when
    // another step is due.
    bool stepDone(int failedFiles);
    void cancel();
    // The batch ended: the failed files of the whole batch (reset).
    int finish();

    bool isRunning() const { return m_running; }
    bool stepInFlight() const { return m_stepInFlight; }
    bool isCancelled() const { return m_cancelled.load(); }
    bool hasWork() const { return !m_queue.isEmpty() && !m_cancelled.load(); }
    bool isActivating() const { return m_activating; }
    int current() const { return m_current; }
    int total() const { return m_total; }

    // Held while the batch runs: the engine's font-change notices wait and
    // go out as one when it is let go.
    std::shared_ptr<void> broadcastHold;

private:
    QList<int> m_queue;
    QHash<int, QString> m_keys;  // the family key of every id, taken at begin
    QList<int> m_parked;
    bool m_parkedActivating = false;
    std::atomic<bool> m_cancelled{false};
    bool m_stepInFlight = false;
    bool m_running = false;
    bool m_activating = true;
    int m_current = 0;
    int m_total = 0;
    int m_failedFiles = 0;
};
