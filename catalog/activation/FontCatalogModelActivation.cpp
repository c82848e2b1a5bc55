// Activation commands of the catalogue: a toggle of a row or of one of its
// styles, and the commands by path and by family. Each decides on the GUI
// thread which files are meant, runs the engine on the pool and applies the
// engine's answer to every row list on the GUI thread.
#include "catalog/FontCatalogModel.h"
#include "catalog/model/ToastKind.h"
#include "catalog/model/PostToModel.h"

#include "activation/FontActivator.h"
#include "catalog/activation/ActivationDecisions.h"
#include "catalog/activation/ActivationDispatch.h"
#include "catalog/activation/ActivationRowStates.h"
#include "catalog/activation/ActivationSupport.h"
#include "catalog/activation/RowChangePlan.h"
#include "catalog/activation/ToggleRun.h"
#include "db/FontDatabase.h"
#include "platform/Logger.h"
#include "platform/SystemFontDirectories.h"

#include <QCoreApplication>
#include <QPointer>
#include <QReadLocker>
#include <QWriteLocker>

using namespace Kernova::CatalogActivation;
using namespace ActivationDecisions;

FontActivator& FontCatalogModel::engine() const
{
    return activation.engine();
}

// Runs `work` on the pool and `then` on the GUI thread afterwards,
// unless the model is gone by then.
void FontCatalogModel::runActivationTask(std::function<std::function<void(FontCatalogModel&)>()> work)
{
    runModelTask(services.runTask, QPointer<FontCatalogModel>(this), std::move(work));
}

int FontCatalogModel::activeCount() const
{
    return static_cast<int>(engine().getActiveFonts().size());
}

bool FontCatalogModel::isFamilyPending(int familyId) const
{
    return activation.isPending(familyId);
}

bool FontCatalogModel::isRowPending(int row) const
{
    auto lists = rowStore.read();
    if (row < 0 || row >= lists->rows.size())
        return false;
    return activation.isPending(lists->rows.at(row).familyId);
}

bool FontCatalogModel::isPathActivated(const QString& filePath) const
{
    if (filePath.isEmpty())
        return false;
    return engine().isFontActive(utf8(filePath));
}

void FontCatalogModel::toggleActivation(int row, int styleIndex)
{
    // The files of a stub are not known until it is filled in.
    FontItem item;
    if (!ActivationDispatch::filledRow(rowStore, dispatchLookups(), row, item))
        return;
    if (activation.isPending(item.familyId))
        return;
    if (isProtectedRow(item)) {
        logWarn("Cannot toggle activation for protected system font: " + utf8(item.family));
        const ActivationToast toast = protectedRowToast(item.family);
        emit folderSyncToast(toast.text, toast.icon, toast.kind);
        return;
    }

    ToggleActivationJob job;
    job.familyId = item.familyId;
    job.familyName = item.family;
    job.isGoogle = item.isGoogle;
    job.styleIndex = styleIndex;
    ToggleDecision decision = decideToggle(item, styleIndex);
    job.activate = decision.activate;
    job.targets = std::move(decision.targets);

    activation.markPending(job.familyId);
    emit activationPendingChanged(job.familyId, true);
    // A row looked up by name is not shown: views have nothing to redraw.
    if (row < rowCount())
        emit dataChanged(index(row), index(row), {IsActivationPendingRole});

    FontActivator* eng = &engine();
    Kernova::FontDatabase* db = services.database;
    runActivationTask([job, eng, db]() mutable -> std::function<void(FontCatalogModel&)> {
        runToggleFiles(*eng, job);
        if (job.activate && job.succeeded > 0 && db && !job.familyName.isEmpty())
            (void)db->recordUsage(utf8(job.familyName), "activate");  // history only; a failure is logged
        return [job](FontCatalogModel& model) { model.finishToggle(job); };
    });
}

void FontCatalogModel::finishToggle(const ToggleActivationJob& job)
{
    activation.clearPending(job.familyId);
    emit activationPendingChanged(job.familyId, false);

    // The rows of the family: the pending role changed on them whatever the
    // engine answered, and an activation counts as a use.
    QList<int> changed = applyFileStates(job.fileStates);
    changed = markRowsOfToggle(*rowStore.write(), job, nowSeconds(), std::move(changed));
    // What the engine reports for the rest (a file of the family that was
    // activated elsewhere meanwhile, another row of the same file).
    bool anyChanged = false;
    changed << recomputeActivationStates(anyChanged);
    publishRowChanges(changed, {IsActivatedRole, StylesRole, IsActivationPendingRole, IsDownloadedRole,
                                UseCountRole, LastUsedTimeRole, LastUsedTextRole, TimedExpiresAtRole, IsTimedRole});

    if (job.activate && job.succeeded > 0 && !job.familyName.isEmpty())
        updateCategoryCounts(true);

    loads.libraryChanged();
    emit activeCountChanged();
    emit fontActivationChanged(job.resolvedPaths.isEmpty() ? QString() : job.resolvedPaths.first(),
                               stateAfterToggle(job.activate, job.succeeded), job.familyId);
    if (const auto toast = engineFailureToast(job.errors))
        emit folderSyncToast(toast->text, toast->icon, toast->kind);
}

// Row states from the engine (catalog/activation/ActivationRowStates.h).
QList<int> FontCatalogModel::applyFileStates(const QHash<QString, bool>& states, const int64_t* expiresAt)
{
    return ActivationRowStates::applyFileStates(rowStore, states, expiresAt);
}

QList<int> FontCatalogModel::recomputeActivationStates(bool& anyChanged)
{
    return ActivationRowStates::recomputeActivationStates(rowStore, engine(), anyChanged);
}

// dataChanged for the changed shown rows; in the Active view a row that is
// no longer active leaves it (catalog/activation/RowChangePlan.h).
void FontCatalogModel::publishRowChanges(QList<int> changedRows, const QList<int>& roles)
{
    const bool activeView = viewState.filterMode() == 1;
    const std::vector<RowChange> plan = planRowChanges(rowStore.owned()->rows, std::move(changedRows), activeView);
    bool removed = false;
    for (const RowChange& change : plan) {
        if (!change.remove) {
            emit dataChanged(index(change.row), index(change.row), roles);
            continue;
        }
        removeShownRow(change.row, [this, row = change.row] {
            auto lists = rowStore.write();
            lists->rows.removeAt(row);
            lists->hydratedRows.follow();
        });
        removed = true;
    }
    if (removed)
        rebuildPathIndex();
}

void FontCatalogModel::toggleActivationByPath(const QString& filePath, const QString& familyName)
{
    if (filePath.isEmpty())
        return;
    if (!familyName.trimmed().isEmpty()) {
        const int row = findFontByFamily(familyName);
        if (row >= 0) {
            toggleActivation(row, -1);
            return;
        }
    }
    setPathActivationAsync(filePath, !engine().isFontActive(utf8(filePath)), QString());
}

// The ways the activation dispatch reads rows through the model.
ActivationDispatch::Lookups FontCatalogModel::dispatchLookups()
{
    ActivationDispatch::Lookups lookups;
    lookups.fillRow = [this](int row) { ensureRangeHydrated(row, row); };
    lookups.findFamily = [this](const QString& family) { return findFontByFamily(family); };
    lookups.familyOfFile = [db = services.database](const QString& path) {
        if (!db)
            return QString();
        const auto records = db->getFontsByPaths({utf8(path)});
        return records.empty() ? QString() : QString::fromStdString(records.front().familyName);
    };
    return lookups;
}

void FontCatalogModel::setPathActivationAsync(const QString& filePath, bool active, const QString& familyName)
{
    using Step = ActivationDispatch::Step;
    const Step step = ActivationDispatch::forPath(rowStore, dispatchLookups(), filePath, active, familyName);
    if (step.kind == Step::Kind::ToggleRow)
        toggleActivation(step.row, step.style);
    if (step.kind != Step::Kind::EngineFile)
        return;
    // A file that no row shows: the engine alone, then the rows that hold it.
    FontActivator* eng = &engine();
    runActivationTask([eng, path = filePath, active]() -> std::function<void(FontCatalogModel&)> {
        const ActivationDispatch::FileRun run = ActivationDispatch::runFileOnEngine(*eng, path, active);
        return [run, path, active](FontCatalogModel& model) {
            const QString key = activationKey(path);
            int familyId = -1;
            if (run.ok) {
                model.publishRowChanges(model.applyFileStates({{key, active}}), {IsActivatedRole, StylesRole});
                familyId = ActivationDispatch::familyIdWithFile(model.rowStore.owned()->allRows, key);
            }
            emit model.activeCountChanged();
            emit model.fontActivationChanged(path, run.ok ? active : !active, familyId);
            if (!run.ok)
                emit model.folderSyncToast(run.message, QStringLiteral("warning"), ToastKind::failure);
        };
    });
}

void FontCatalogModel::setFamilyActivationAsync(int familyId, bool active)
{
    using Step = ActivationDispatch::Step;
    const Step step = ActivationDispatch::forFamily(rowStore, dispatchLookups(), familyId, active);
    if (step.kind == Step::Kind::ToggleRow)
        toggleActivation(step.row, -1);
    if (step.kind != Step::Kind::EngineFamily || !activation.markPending(familyId))
        return;
    emit activationPendingChanged(familyId, true);
    runFamiliesOnEngine(active, {step.family},
                        [familyId, active](FontCatalogModel& model, const QString& first, bool anyOk) {
                            model.activation.clearPending(familyId);
                            emit model.activationPendingChanged(familyId, false);
                            emit model.activeCountChanged();
                            emit model.fontActivationChanged(first, anyOk ? active : !active, familyId);
                        });
}

void FontCatalogModel::setFamilyActivationByNameAsync(const QString& familyName, bool active)
{
    const int id = ActivationDispatch::familyIdByName(rowStore.owned()->allRows, familyName);
    if (id >= 0)
        setFamilyActivationAsync(id, active);
}
