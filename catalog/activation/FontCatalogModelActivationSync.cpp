// Bringing the rows in line with the activation engine: a change reported
// from elsewhere, a full recomputation from the engine's sets, and the
// command that deactivates everything. The rows are written by
// ActivationRowStates; these members tell the views.
#include "catalog/FontCatalogModel.h"

#include "activation/FontActivator.h"
#include "catalog/activation/ActivationRowStates.h"
#include "catalog/activation/ActivationSupport.h"

using namespace Kernova::CatalogActivation;

void FontCatalogModel::markFontActivated(const QString& filePath, bool activated, const QString& familyName,
                                         const QString& styleName)
{
    const ActivationRowStates::MarkedFile marked =
        ActivationRowStates::markFile(rowStore, filePath, activated, familyName, styleName);
    if (!marked.changed)
        return;
    publishRowChanges(marked.shownRows, {IsActivatedRole, StylesRole, TimedExpiresAtRole, IsTimedRole});
    // The Active view gains the family from the catalogue.
    if (viewState.filterMode() == 1 && activated)
        reloadIfDatabaseBacked();
    emit activeCountChanged();
    emit fontActivationChanged(filePath, activated, marked.familyId);
}

void FontCatalogModel::refreshActivationStates()
{
    bool anyChanged = false;
    const QList<int> changedRows = recomputeActivationStates(anyChanged);
    publishRowChanges(changedRows, {IsActivatedRole, StylesRole, TimedExpiresAtRole, IsTimedRole});
    if (anyChanged && viewState.filterMode() == 1)
        reloadIfDatabaseBacked();
    emit activeCountChanged();
}

void FontCatalogModel::deactivateAll()
{
    FontActivator* eng = &engine();
    runActivationTask([eng]() -> std::function<void(FontCatalogModel&)> {
        eng->deactivateAll();
        return [](FontCatalogModel& model) {
            model.loads.libraryChanged();
            const bool activeView = model.viewState.filterMode() == 1;
            if (activeView) {
                model.resetShownRows([&model] { ActivationRowStates::clearAll(*model.rowStore.write(), true); });
            } else if (const int count = ActivationRowStates::clearAll(*model.rowStore.write(), false); count > 0) {
                emit model.dataChanged(model.index(0), model.index(count - 1), {IsActivatedRole, StylesRole});
            }
            emit model.activeCountChanged();
            emit model.fontActivationChanged(QString(), false, -1);
        };
    });
}
