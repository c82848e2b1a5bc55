// Activation commands of the catalogue: a toggle of a row or of one of its
// styles, and the commands by path and by family. Each decides on the GUI
// thread which files are meant, runs the engine on the pool and applies the
// engine's answer to every row list on the GUI thread.
#include "catalog/FontCatalogModel.h"
#include "catalog/model/ToastKind.h"
#include "catalog/model/PostToModel.h"

#include "activation/FontActivator.h"
#include "catalog/activation/ActivationDecisions.h"
#include "catalog/activation/ActivationRowStates.h"
#include "catalog/activation/ActivationSupport.h"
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
    if (row < 0 || row >= rowCount())
        return;
    bool stub = false;
    {
        auto lists = rowStore.read();
        stub = !lists->rows.at(row).hydrated;
    }
    // The files of a stub are not known until it is filled in.
    if (stub)
        ensureRangeHydrated(row, row);
    FontItem item;
    {
        auto lists = rowStore.read();
        if (row >= lists->rows.size())
            return;
        item = lists->rows.at(row);
    }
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

    QList<int> changed = applyFileStates(job.fileStates);
    // The rows of the family: the pending role changed on them whatever the
    // engine answered, and an activation counts as a use.
    {
        auto lists = rowStore.write();
        const int64_t now = nowSeconds();
        for (int i = 0; i < lists->rows.size(); ++i) {
            FontItem& r = lists->rows[i];
            if (!isRowOfToggle(r, job.fileStates, job.familyName))
                continue;
            if (job.activate && job.succeeded > 0) {
                r.lastUsedTime = now;
                ++r.useCount;
            }
            if (!changed.contains(i))
                changed << i;
        }
    }
    // What the engine reports for the rest (a file of the family that was
    // activated elsewhere meanwhile, another row of the same file).
    bool anyChanged = false;
    for (int i : recomputeActivationStates(anyChanged))
        if (!changed.contains(i))
            changed << i;
    publishRowChanges(changed, {IsActivatedRole, StylesRole, IsActivationPendingRole, IsDownloadedRole,
                                UseCountRole, LastUsedTimeRole, LastUsedTextRole, TimedExpiresAtRole, IsTimedRole});

    if (job.activate && job.succeeded > 0 && !job.familyName.isEmpty())
        updateCategoryCounts(true);

    ++libraryRevision;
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

// dataChanged for the changed visible rows, last first; in the Active
// view a row that is no longer active is removed instead.
void FontCatalogModel::publishRowChanges(QList<int> changedRows, const QList<int>& roles)
{
    std::sort(changedRows.begin(), changedRows.end(), std::greater<int>());
    bool removed = false;
    for (int i : changedRows) {
        bool drop = false;
        {
            auto lists = rowStore.read();
            if (i >= lists->rows.size())
                continue;
            drop = m_filterMode == 1 && !lists->rows.at(i).isActivated;
        }
        if (drop) {
            beginRemoveRows(QModelIndex(), i, i);
            {
                auto lists = rowStore.write();
                lists->rows.removeAt(i);
                lists->hydratedRows.follow();
            }
            endRemoveRows();
            removed = true;
        } else {
            emit dataChanged(index(i), index(i), roles);
        }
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

void FontCatalogModel::setPathActivationAsync(const QString& filePath, bool active, const QString& familyName)
{
    if (filePath.isEmpty())
        return;
    const QString key = activationKey(filePath);
    const auto styleOf = [&key](const FontItem& item) { return styleWithFile(item, key); };
    // Toggles `row` when the matching style (or the row) differs from `active`.
    auto toggleIfDifferent = [&](int row) {
        bool stub = false;
        {
            auto lists = rowStore.read();
            if (row < 0 || row >= lists->rows.size())
                return false;
            stub = !lists->rows.at(row).hydrated;
        }
        if (stub)
            ensureRangeHydrated(row, row);
        int style = -1;
        bool current = false;
        {
            auto lists = rowStore.read();
            if (row >= lists->rows.size())
                return false;
            const FontItem& item = lists->rows.at(row);
            style = styleOf(item);
            current = style >= 0 ? item.styles.at(style).isActivated : item.isActivated;
        }
        if (current != active)
            toggleActivation(row, style);
        return true;
    };

    // The visible rows first.
    int visibleRow = -1;
    {
        auto lists = rowStore.read();
        for (int i = 0; i < lists->rows.size() && visibleRow < 0; ++i) {
            if (rowShowsFile(lists->rows.at(i), key))
                visibleRow = i;
        }
    }
    if (visibleRow >= 0 && toggleIfDifferent(visibleRow))
        return;

    QString name = familyName.trimmed();
    if (name.isEmpty() && services.database) {
        const auto records = services.database->getFontsByPaths({utf8(filePath)});
        if (!records.empty())
            name = QString::fromStdString(records.front().familyName).trimmed();
    }
    if (!name.isEmpty()) {
        const int row = findFontByFamily(name);
        if (row >= 0 && toggleIfDifferent(row))
            return;
    }

    // A file that no row shows: the engine alone, then the rows that hold it.
    FontActivator* eng = &engine();
    const QString path = filePath;
    runActivationTask([eng, path, active, key]() -> std::function<void(FontCatalogModel&)> {
        std::string error;
        const bool ok = active ? eng->activateFont(utf8(path), error) : eng->deactivateFont(utf8(path), error);
        const QString message = QString::fromStdString(error);
        return [ok, path, active, key, message](FontCatalogModel& model) {
            int familyId = -1;
            if (ok) {
                QHash<QString, bool> states;
                states.insert(key, active);
                model.publishRowChanges(model.applyFileStates(states), {IsActivatedRole, StylesRole});
                auto lists = model.rowStore.read();
                for (const FontItem& item : lists->allRows) {
                    for (const FontStyleItem& s : item.styles)
                        if (activationKey(s.filePath) == key && familyId < 0)
                            familyId = item.familyId;
                }
            }
            emit model.activeCountChanged();
            emit model.fontActivationChanged(path, ok ? active : !active, familyId);
            if (!ok)
                emit model.folderSyncToast(message, QStringLiteral("warning"), ToastKind::failure);
        };
    });
}

void FontCatalogModel::setFamilyActivationAsync(int familyId, bool active)
{
    int visibleRow = -1;
    FontItem held;
    bool haveHeld = false;
    {
        auto lists = rowStore.read();
        for (int i = 0; i < lists->rows.size() && visibleRow < 0; ++i)
            if (lists->rows.at(i).familyId == familyId)
                visibleRow = i;
        if (visibleRow < 0) {
            for (const FontItem& item : lists->allRows) {
                if (item.familyId == familyId) {
                    held = item;
                    haveHeld = true;
                    break;
                }
            }
        }
    }
    if (visibleRow >= 0) {
        bool stub = false;
        {
            auto lists = rowStore.read();
            stub = !lists->rows.at(visibleRow).hydrated;
        }
        if (stub)
            ensureRangeHydrated(visibleRow, visibleRow);
        FontItem item;
        {
            auto lists = rowStore.read();
            if (visibleRow >= lists->rows.size())
                return;
            item = lists->rows.at(visibleRow);
        }
        if (!isProtectedRow(item) && item.isActivated != active)
            toggleActivation(visibleRow, -1);
        return;
    }
    if (!haveHeld || isProtectedRow(held))
        return;
    // A held row that is still a stub has no files yet: they are read on the
    // pool with the engine calls.
    if (!activation.markPending(familyId))
        return;
    emit activationPendingChanged(familyId, true);
    runFamiliesOnEngine(active, {held}, [familyId, active](FontCatalogModel& model, const QString& first, bool anyOk) {
        model.activation.clearPending(familyId);
        emit model.activationPendingChanged(familyId, false);
        emit model.activeCountChanged();
        emit model.fontActivationChanged(first, anyOk ? active : !active, familyId);
    });
}

void FontCatalogModel::setFamilyActivationByNameAsync(const QString& familyName, bool active)
{
    const QString name = familyName.trimmed().toLower();
    if (name.isEmpty())
        return;
    int id = -1;
    {
        auto lists = rowStore.read();
        for (const FontItem& item : lists->allRows) {
            if (item.family.trimmed().toLower() == name) {
                id = item.familyId;
                break;
            }
        }
    }
    if (id >= 0)
        setFamilyActivationAsync(id, active);
}
