// Activating or deactivating many families at once: the commands that pick
// the families (library, active, favourites, collection, folder, usage,
// selection) and the paced batch that runs them a few at a time. The engine
// calls of each step run on the pool; the next step starts 20 ms after the
// previous one was applied, so the window stays responsive and the engine's
// change requests fall within one coalesced notification.
#include "catalog/FontCatalogModel.h"
#include "catalog/model/ToastKind.h"
#include "catalog/organisation/CollectionStore.h"

#include "activation/FontActivator.h"
#include "catalog/activation/ActivationSupport.h"
#include "catalog/model/CatalogLoader.h"
#include "db/FontDatabase.h"
#include "platform/Logger.h"
#include "platform/PathKey.h"
#include "platform/SystemFontDirectories.h"

#include <QReadLocker>
#include <QWriteLocker>

using namespace Kernova::CatalogActivation;

namespace {

constexpr int kBatchStepMs = 20;
constexpr int kUsageRecordLimit = 300;

bool isUnprotected(const FontItem& row)
{
    return !row.isSystem && !row.isProtected && !Kernova::Platform::isOsManagedFontPath(utf8(row.filePath));
}

bool isStub(const FontItem& row)
{
    return !row.hydrated || (row.styles.isEmpty() && row.filePath.isEmpty());
}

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
    QString preview;
    {
        QMutexLocker lock(&hydrationMutex);
        preview = hydrationInputs.previewText;
    }
    runActivationTask([eng, s, families, active, preview, after]() -> std::function<void(FontCatalogModel&)> {
        // Stub rows carry no files: read their families first, so that no
        // empty path reaches the engine.
        std::vector<std::string> stubNames;
        for (const FontItem& f : families)
            if (isStub(f))
                stubNames.push_back(utf8(f.family));
        QHash<QString, FontItem> built;
        if (!stubNames.empty() && s.database) {
            for (const FontItem& row :
                 buildFamilyRows(s, stubNames, preview, -1, false, CatalogFilterSnapshot()))
                built.insert(rowFamilyKey(row.family), row);
        }
        QHash<QString, bool> states;
        QHash<QString, bool> stubStates;  // family key -> state, for rows still without files
        QStringList errors;
        QString first;
        bool anyOk = false;
        for (const FontItem& f : families) {
            const FontItem item = isStub(f) ? built.value(rowFamilyKey(f.family)) : f;
            bool familyOk = false;
            for (const QString& file : filesOfRow(item)) {
                QString local = file;
                for (const FontStyleItem& st : item.styles)
                    if (st.filePath == file && !st.localPath.isEmpty())
                        local = st.localPath;
                if (isRemote(local))
                    continue;
                if (first.isEmpty())
                    first = local;
                std::string error;
                const bool ok = active ? eng->activateFont(utf8(local), error) : eng->deactivateFont(utf8(local), error);
                if (ok) {
                    states.insert(activationKey(file), active);
                    states.insert(activationKey(local), active);
                    familyOk = true;
                } else {
                    errors << QString::fromStdString(error);
                }
            }
            if (familyOk)
                stubStates.insert(rowFamilyKey(f.family), active);
            anyOk = anyOk || familyOk;
        }
        if (!errors.isEmpty())
            logWarn("FontCatalogModel: " + std::to_string(errors.size()) + " font files could not be "
                    + (active ? "activated" : "deactivated") + ": " + utf8(errors.first()));
        const int failures = static_cast<int>(errors.size());
        return [states, stubStates, first, anyOk, failures, after](FontCatalogModel& model) {
            model.activation.engineFailuresOfLastRun = failures;
            QList<int> changed = model.applyFileStates(states);
            if (!stubStates.isEmpty()) {
                auto lists = model.rowStore.write();
                for (QList<FontItem>* list : {&lists->allRows, &lists->cachedLibraryRows}) {
                    for (FontItem& item : *list) {
                        if (isStub(item)) {
                            const auto it = stubStates.constFind(rowFamilyKey(item.family));
                            if (it != stubStates.constEnd())
                                item.isActivated = it.value();
                        }
                    }
                }
                for (int i = 0; i < lists->rows.size(); ++i) {
                    FontItem& item = lists->rows[i];
                    if (!isStub(item))
                        continue;
                    const auto it = stubStates.constFind(rowFamilyKey(item.family));
                    if (it != stubStates.constEnd() && item.isActivated != it.value()) {
                        item.isActivated = it.value();
                        if (!changed.contains(i))
                            changed << i;
                    }
                }
            }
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
    const QList<FontItem> families = activation.batch().takeStep(*rowStore.read(), isUnprotected);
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
    if (failed > 0) {
        emit folderSyncToast(QStringLiteral("%1 font file(s) could not be %2.")
                                 .arg(failed)
                                 .arg(activation.batch().isActivating() ? QStringLiteral("activated")
                                                                       : QStringLiteral("deactivated")),
                             QStringLiteral("warning"), ToastKind::failure);
    }
}

void FontCatalogModel::activateTroves(bool active)
{
    QList<int> ids;
    {
        auto lists = rowStore.read();
        for (const FontItem& item : lists->allRows)
            if (isUnprotected(item) && (active || item.isActivated))
                ids << item.familyId;
    }
    startBatchActivation(active, ids);
}

void FontCatalogModel::activateActiveFonts(bool active)
{
    QList<int> ids;
    {
        auto lists = rowStore.read();
        for (const FontItem& item : lists->allRows)
            if (isUnprotected(item) && item.isActivated)
                ids << item.familyId;
    }
    startBatchActivation(active, ids);
}

void FontCatalogModel::activateFavorites(bool active)
{
    QList<int> ids;
    {
        auto lists = rowStore.read();
        const bool favoritesView = m_filterMode == 2;
        for (const FontItem& item : favoritesView ? lists->rows : lists->allRows)
            if (isUnprotected(item) && (favoritesView || item.isFavorite))
                ids << item.familyId;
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
    ++libraryRevision;
    QSet<QString> keys;
    for (const std::string& p : members)
        keys.insert(activationKey(QString::fromStdString(p)));
    QList<int> ids;
    {
        auto lists = rowStore.read();
        for (const FontItem& item : lists->allRows) {
            bool member = keys.contains(activationKey(item.filePath));
            for (int k = 0; k < item.styles.size() && !member; ++k)
                member = keys.contains(activationKey(item.styles.at(k).filePath));
            if (member)
                ids << item.familyId;
        }
    }
    startBatchActivation(active, ids);
}

void FontCatalogModel::activateFolder(const QString& folderPath, bool active)
{
    if (folderPath.trimmed().isEmpty())
        return;
    // Whole path components: "/fonts" does not take "/fonts2".
    const std::string folder = utf8(QDir::cleanPath(folderPath.trimmed()));
    auto inside = [&folder](const QString& path) {
        return !path.isEmpty() && Kernova::Platform::isSameOrInside(utf8(QDir::cleanPath(path)), folder);
    };
    QList<int> ids;
    {
        auto lists = rowStore.read();
        for (const FontItem& item : lists->allRows) {
            bool member = inside(item.filePath);
            for (int k = 0; k < item.styles.size() && !member; ++k)
                member = inside(item.styles.at(k).filePath);
            if (member)
                ids << item.familyId;
        }
    }
    startBatchActivation(active, ids);
}

namespace {

// The families of the usage records in `view` (when the model shows that
// view) or among the held rows.
QList<int> familiesOfUsage(const std::vector<Kernova::FontUsageRecord>& records, const ShownRows& visible,
                           const QList<FontItem>& held, bool inView, bool active)
{
    QList<int> ids;
    if (inView) {
        for (const FontItem& item : visible)
            if (isUnprotected(item) && (active || item.isActivated))
                ids << item.familyId;
        return ids;
    }
    QSet<QString> keys;
    for (const auto& r : records)
        keys.insert(QString::fromStdString(r.fontKey).trimmed().toLower());
    for (const FontItem& item : held)
        if (isUnprotected(item) && keys.contains(item.family.trimmed().toLower()) && (active || item.isActivated))
            ids << item.familyId;
    return ids;
}

}  // namespace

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
        ids = familiesOfUsage(records, lists->rows, lists->allRows, m_filterMode == 11, active);
    }
    startBatchActivation(active, ids);
}

void FontCatalogModel::activateRecentFonts(bool active)
{
    if (!services.database)
        return;
    int64_t since = 0;
    const int64_t now = nowSeconds();
    if (m_recentTimeFrame == 1)
        since = now - 86400;
    else if (m_recentTimeFrame == 2)
        since = now - 604800;
    else if (m_recentTimeFrame == 3)
        since = now - 2592000;
    const auto records = services.database->getRecentlyUsedRecords(since, kUsageRecordLimit);
    if (records.empty())
        return;
    QList<int> ids;
    {
        auto lists = rowStore.read();
        ids = familiesOfUsage(records, lists->rows, lists->allRows, m_filterMode == 10, active);
    }
    startBatchActivation(active, ids);
}

void FontCatalogModel::activateSelected()
{
    startBatchActivation(true, selection.idList());
}

void FontCatalogModel::deactivateSelected()
{
    startBatchActivation(false, selection.idList());
}
