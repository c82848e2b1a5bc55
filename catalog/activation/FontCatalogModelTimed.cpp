// Timed activations of catalogue rows: activate a family for a while, extend
// or drop the limit, and the one-second tick that clears the rows whose time
// ran out. The engine keeps the timed entries and ends them; the rows follow.
#include "catalog/FontCatalogModel.h"

#include "activation/FontActivator.h"
#include "catalog/activation/ActivationDecisions.h"
#include "catalog/activation/ActivationDispatch.h"
#include "catalog/activation/ActivationSupport.h"
#include "catalog/activation/TimedRun.h"
#include "platform/Logger.h"

#include <QReadLocker>

#include <limits>

using namespace Kernova::CatalogActivation;
using namespace ActivationDecisions;

// Hooks each timer to its handler: expiry timeouts run checkTimedActivationExpiry, batch timeouts
// run runBatchStep. Qt does not merge repeated connections made this way, so a second call would
// make each timeout run its handler twice.
void FontCatalogModel::connectActivationTimers()
{
    connect(&activation.expiryTimer(), &QTimer::timeout, this, &FontCatalogModel::checkTimedActivationExpiry);
    connect(&activation.batchTimer(), &QTimer::timeout, this, &FontCatalogModel::runBatchStep);
}

// The family and local files of shown row `row`, a stub filled in first;
// false when there is no such row.
bool FontCatalogModel::timedTargetOf(int row, QString& family, QStringList& files)
{
    FontItem item;
    if (!ActivationDispatch::filledRow(rowStore, dispatchLookups(), row, item))
        return false;
    family = item.family;
    for (const EngineFile& file : engineFilesOf(item))
        files << file.local;
    return true;
}

// Common last step of the three commands. The end goes down by pointer, so a zero in the run still
// arrives as a value, and makeTimedPermanent relies on that to clear the limit of its rows.
void FontCatalogModel::applyTimedRun(const TimedRun& run, const QList<int>& roles)
{
    publishRowChanges(applyFileStates(run.fileStates, &run.expiresAt), roles);
}

// Resolves the row to a family and files first, then works on copies of them, because the row may
// have moved or gone by the time the task finishes. The inner function makes the engine calls; the
// one it returns touches the model and emits the signals.
void FontCatalogModel::activateTimed(int row, const QString& mode, int customSeconds)
{
    QString family;
    QStringList files;
    if (!timedTargetOf(row, family, files))
        return;
    if (files.isEmpty()) {
        const ActivationToast toast = noLocalFileToast(family);
        emit folderSyncToast(toast.text, toast.icon, toast.kind);
        return;
    }
    const uint32_t seconds = secondsForTimedMode(mode, customSeconds);
    // The task holds a plain pointer, so the engine has to outlive any task still running.
    FontActivator* eng = &engine();
    runActivationTask([eng, family, files, mode, seconds]() -> std::function<void(FontCatalogModel&)> {
        const TimedRun run = runActivateTimed(*eng, family, files, mode, seconds, nowSeconds());
        return [run, family](FontCatalogModel& model) {
            model.applyTimedRun(run, {IsActivatedRole, StylesRole, TimedExpiresAtRole, IsTimedRole});
            emit model.activeCountChanged();
            // One accepted file is enough for the success toast. Refusals are reported separately
            // below, so a family that is only partly accepted can show both.
            if (!run.fileStates.isEmpty()) {
                const ActivationToast toast = timedActivatedToast(family);
                emit model.folderSyncToast(toast.text, toast.icon, toast.kind);
            }
            if (const auto toast = engineFailureToast(run.errors))
                emit model.folderSyncToast(toast->text, toast->icon, toast->kind);
        };
    });
}

void FontCatalogModel::activateTimedUntil(int row, qulonglong targetEpochSeconds)
{
    if (row < 0 || row >= rowCount())
        return;
    const int64_t now = nowSeconds();
    // A target equal to now is refused as well. The test must come before the subtraction, which
    // is unsigned and would wrap to a huge number for a past target.
    if (static_cast<qulonglong>(now) >= targetEpochSeconds)
        return;
    // With now at 1000 and a target of 1090 this gives 90 seconds. A distance beyond the range of
    // int is cut to its maximum, as the cast would otherwise change the value.
    const qulonglong ahead = targetEpochSeconds - static_cast<qulonglong>(now);
    activateTimed(row, QStringLiteral("custom"),
                  static_cast<int>(std::min<qulonglong>(ahead, std::numeric_limits<int>::max())));
}

void FontCatalogModel::extendTimed(int row, int addSeconds)
{
    QString family;
    QStringList files;
    // The amount is tested first, so a useless request never fills in a stub row. It also keeps a
    // negative number from becoming a huge one in the cast to uint32_t below.
    if (addSeconds <= 0 || !timedTargetOf(row, family, files) || files.isEmpty())
        return;
    FontActivator* eng = &engine();
    runActivationTask([eng, family, files, addSeconds]() -> std::function<void(FontCatalogModel&)> {
        const TimedRun run = runExtendTimed(*eng, files, static_cast<uint32_t>(addSeconds));
        // Without an entry there is no new end to show, so the continuation is left empty and
        // neither rows nor toast change.
        if (!run.known)
            return {};
        return [run, addSeconds, family](FontCatalogModel& model) {
            model.applyTimedRun(run, {TimedExpiresAtRole, IsTimedRole});
            const ActivationToast toast = timedExtendedToast(addSeconds, family);
            emit model.folderSyncToast(toast.text, toast.icon, toast.kind);
        };
    });
}

void FontCatalogModel::makeTimedPermanent(int row)
{
    QString family;
    QStringList files;
    if (!timedTargetOf(row, family, files) || files.isEmpty())
        return;
    FontActivator* eng = &engine();
    runActivationTask([eng, family, files]() -> std::function<void(FontCatalogModel&)> {
        // This run leaves expiresAt at 0, which removes the end from the rows when it is applied.
        const TimedRun run = runMakeTimedPermanent(*eng, files);
        return [run, family](FontCatalogModel& model) {
            model.applyTimedRun(run, {TimedExpiresAtRole, IsTimedRole});
            const ActivationToast toast = timedPermanentToast(family);
            emit model.folderSyncToast(toast.text, toast.icon, toast.kind);
        };
    });
}

qulonglong FontCatalogModel::getTimedExpiresAt(int row) const
{
    auto lists = rowStore.read();
    if (row < 0 || row >= lists->rows.size())
        return 0;
    // Negative ends are raised to 0 before the cast; -1 would otherwise come out as the largest
    // unsigned value.
    return static_cast<qulonglong>(std::max<int64_t>(lists->rows.at(row).timedExpiresAt, 0));
}

// One timer tick of the timed activations (the timer calls it each second).
void FontCatalogModel::checkTimedActivationExpiry()
{
    std::vector<std::string> expired;
    engine().checkExpiredTimedActivations(expired);
    // A tick on which nothing ran out stops here and emits no signal.
    if (expired.empty())
        return;
    QHash<QString, bool> states;
    for (const std::string& p : expired)
        states.insert(activationKey(QString::fromStdString(p)), false);
    // Needs a name because applyFileStates takes the end by address; 0 wipes the end of the
    // expired rows.
    const int64_t none = 0;
    publishRowChanges(applyFileStates(states, &none), {IsActivatedRole, StylesRole, TimedExpiresAtRole, IsTimedRole});
    emit activeCountChanged();
    // One toast covers the whole tick, however many files expired in it.
    const ActivationToast toast = timedExpiredToast();
    emit folderSyncToast(toast.text, toast.icon, toast.kind);
}
