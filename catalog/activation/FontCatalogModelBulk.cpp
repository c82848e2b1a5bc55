// Activating or deactivating many families at once: the commands that pick
// the families (library, active, favourites, collection, folder, usage,
// selection) and the paced batch that runs them a few at a time. The engine
// calls of each step run on the pool; the next step starts 20 ms after the
// previous one was applied, so the window stays responsive and the engine's
// change requests fall within one coalesced notification.
#include "catalog/FontCatalogModel.h"
#include "catalog/model/ToastKind.h"
#include "library/organisation/CollectionStore.h"

#include "activation/FontActivator.h"
#include "catalog/activation/ActivationDecisions.h"
#include "catalog/activation/ActivationSupport.h"
#include "catalog/activation/FamilyEngineRun.h"
#include "catalog/organisation/OrganisationViews.h"
#include "db/FontDatabase.h"
#include "platform/Logger.h"
#include "platform/PathKey.h"
#include "platform/SystemFontDirectories.h"

#include <QReadLocker>
#include <QWriteLocker>

using namespace Kernova::CatalogActivation;
using namespace ActivationDecisions;

namespace {

constexpr int kBatchStepMs = 20;
constexpr int kUsageRecordLimit = 300;

}  // namespace

// Activates or deactivates the files of these families on the pool
// (reading the files of stub rows there first), applies the engine's
// answers to the rows, then calls `after` with the first file handed to
// the engine and whether any call succeeded.
void FontCatalogModel::runFamiliesOnEngine(bool active, const QList<FontItem>& families,
                                           std::function<void(FontCatalogModel&, const QString&, bool)> after)
{
    FontActivator* eng = &engine();
    const CatalogServices s = services;
    const QString preview = hydration.inputs().previewText;
    runActivationTask([eng, s, families, active, preview, after]() -> std::function<void(FontCatalogModel&)> {
        FamilyEngineRun run = runFamiliesReadingStubs(*eng, s, active, families, preview);
        const int failures = static_cast<int>(run.errors.size());
        return [states = std::move(run.fileStates), stubStates = std::move(run.familyStates),
                first = run.firstFile, anyOk = run.anyOk, failures, after](FontCatalogModel& model) {
            model.activation.engineFailuresOfLastRun = failures;
            QList<int> changed = model.applyFileStates(states);
            if (!stubStates.isEmpty())
                changed << applyStubFamilyStates(*model.rowStore.write(), stubStates);
            model.publishRowChanges(changed, {IsActivatedRole, StylesRole});
            if (after)
                after(model, first, anyOk);
        };
    });
}

void FontCatalogModel::startBatchActivation(bool active, const QList<int>& familyIds)
{
    const QList<int> ids = familyIds.isEmpty() ? selection.idList() : familyIds;
    if (ids.isEmpty())
        return;
    if (activation.batch().parkIfLarge(active, ids)) {
        emit batchOperationWarning(static_cast<int>(ids.size()), active);
        return;
    }
    beginBatch(active, ids);
}

void FontCatalogModel::beginBatch(bool active, const QList<int>& ids)
{
    ActivationBatch& batch = activation.batch();
    batch.begin(active, ids, *rowStore.read());
    if (!batch.broadcastHold) {
        FontActivator* eng = &engine();
        eng->holdBroadcasts();
        batch.broadcastHold = std::shared_ptr<void>(nullptr, [eng](void*) { eng->releaseBroadcasts(); });
    }
    emit batchProgressChanged();
    // A step in flight starts the next one when it is applied.
    if (!batch.stepInFlight())
        activation.batchTimer().start(kBatchStepMs);
}

void FontCatalogModel::confirmBatchOperation(bool proceed)
{
    bool active = true;
    QList<int> parked;
    if (!activation.batch().takeParked(active, parked) || !proceed)
        return;
    beginBatch(active, parked);
}

void FontCatalogModel::cancelBatchOperation()
{
    activation.batch().cancel();
    emit batchProgressChanged();
    updateBatchSelectionState();
}

void FontCatalogModel::runBatchStep()
{
    if (activation.batch().stepInFlight())
        return;
    if (!activation.batch().hasWork()) {
        endBatch();
        return;
    }
    const QList<FontItem> families = activation.batch().takeStep(*rowStore.read(), isBatchEligible);
    runFamiliesOnEngine(activation.batch().isActivating(), families, [](FontCatalogModel& model, const QString&, bool) {
        const bool more = model.activation.batch().stepDone(model.activation.engineFailuresOfLastRun);
        emit model.batchProgressChanged();
        if (more)
            model.activation.batchTimer().start(kBatchStepMs);
        else
            model.endBatch();
    });
}

void FontCatalogModel::endBatch()
{
    // Letting go of the hold sends one font-change notice for the batch.
    const int failed = activation.batch().finish();
    emit batchProgressChanged();
    emit activeCountChanged();
    updateBatchSelectionState();
    // Failed files keep their state; the user learns how many there were.
    if (const auto toast = batchEndToast(failed, activation.batch().isActivating()))
        emit folderSyncToast(toast->text, toast->icon, toast->kind);
}

void FontCatalogModel::activateTroves(bool active)
{
    const QList<int> ids = libraryFamilies(rowStore.read()->allRows, active);
    startBatchActivation(active, ids);
}

void FontCatalogModel::activateActiveFonts(bool active)
{
    const QList<int> ids = activeFamilies(rowStore.read()->allRows);
    startBatchActivation(active, ids);
}

void FontCatalogModel::activateFavorites(bool active)
{
    QList<int> ids;
    {
        auto lists = rowStore.read();
        ids = favouriteFamilies(lists->rows, lists->allRows, viewState.filterMode() == 2);
    }
    startBatchActivation(active, ids);
}

void FontCatalogModel::activateCollection(const QString& collectionId, bool active)
{
    if (collectionId.isEmpty())
        return;
    const auto collection = organisationStore().findCollection(collectionId.toStdString());
    const std::vector<std::string> members = collection ? collection->fonts : std::vector<std::string>{};
    if (members.empty())
        return;
    loads.libraryChanged();
    QSet<QString> keys;
    for (const std::string& p : members)
        keys.insert(activationKey(QString::fromStdString(p)));
    const QList<int> ids = familiesWithFiles(rowStore.read()->allRows, keys);
    startBatchActivation(active, ids);
}

void FontCatalogModel::activateFolder(const QString& folderPath, bool active)
{
    if (folderPath.trimmed().isEmpty())
        return;
    const QList<int> ids = familiesInFolder(rowStore.read()->allRows, folderPath);
    startBatchActivation(active, ids);
}

void FontCatalogModel::activateMostUsedFonts(bool active)
{
    if (!services.database)
        return;
    const auto records = services.database->getMostUsedRecords(kUsageRecordLimit);
    if (records.empty())
        return;
    QList<int> ids;
    {
        auto lists = rowStore.read();
        ids = familiesOfUsage(records, lists->rows, lists->allRows, viewState.filterMode() == 11, active);
    }
    startBatchActivation(active, ids);
}

void FontCatalogModel::activateRecentFonts(bool active)
{
    if (!services.database)
        return;
    const int64_t since = recentWindowStart(sidebarCounts.recentTimeFrame(), nowSeconds());
    const auto records = services.database->getRecentlyUsedRecords(since, kUsageRecordLimit);
    if (records.empty())
        return;
    QList<int> ids;
    {
        auto lists = rowStore.read();
        ids = familiesOfUsage(records, lists->rows, lists->allRows, viewState.filterMode() == 10, active);
    }
    startBatchActivation(active, ids);
}

// The batch acts on the selected rows in view, as the pill counts them;
// a selection out of view is kept, not acted on.
void FontCatalogModel::activateSelected()
{
    startBatchActivation(true, selection.shownIds(rowStore.read()->rows));
}

void FontCatalogModel::deactivateSelected()
{
    startBatchActivation(false, selection.shownIds(rowStore.read()->rows));
}
