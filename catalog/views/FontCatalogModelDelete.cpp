// Deleting fonts: every file of the chosen family (or of the chosen style,
// when rows are styles) goes to the user's Trash; only the records of files
// that got there leave the database and the rows. A file that stays keeps
// its record, and the user is told how many stayed. A row naming one face of
// a collection takes the whole file: the Trash holds files, not faces, so
// every font of that file goes with it and the toast says so. The files are
// read, deactivated, moved and unrecorded on the pool; the rows change on
// the GUI thread afterwards.
#include "catalog/FontCatalogModel.h"
#include "catalog/model/ToastKind.h"

#include "activation/FontActivator.h"
#include "activation/RemovedFileDeactivation.h"
#include "catalog/activation/ActivationSupport.h"
#include "catalog/filter/CatalogLoader.h"
#include "catalog/model/CatalogNotices.h"
#include "catalog/model/FaceFiles.h"
#include "db/FontDatabase.h"
#include "library/organisation/CollectionStore.h"
#include "platform/Logger.h"
#include "platform/SystemFontDirectories.h"

#include <QFileInfo>
#include <QReadLocker>
#include <QWriteLocker>

using namespace Kernova::CatalogActivation;

struct FontCatalogModel::DeletionTarget {
    QString key;         // the row's selection key
    FontItem row;        // as held; a stub is read from the database first
    bool wholeFamily = true;
};

struct FontCatalogModel::DeletionReport {
    QStringList trashed;          // files now in the Trash; their records are gone
    QStringList failed;           // files still in place; their records stay
    QSet<QString> goneKeys;       // targets none of whose files is left
    QStringList goneFamilies;     // their family names, for the favourites
    QStringList goneFaceKeys;     // every catalogued face of the trashed collections
    struct Collection {
        QString fileName;
        qsizetype fonts = 0;      // its catalogued faces
    };
    QList<Collection> collections;  // the trashed collections
};

namespace {

bool isStubRow(const FontItem& row)
{
    return !row.hydrated || (row.styles.isEmpty() && row.filePath.isEmpty());
}

// The faces a target names: each style's key, or the row's own key when it
// lists no styles. Web addresses have nothing on disk and are left out.
QStringList keysOfTarget(const FontItem& row)
{
    QStringList keys;
    for (const FontStyleItem& s : row.styles)
        if (!s.filePath.isEmpty() && !isRemote(s.filePath) && !keys.contains(s.filePath))
            keys << s.filePath;
    if (row.styles.isEmpty() && !row.filePath.isEmpty() && !isRemote(row.filePath))
        keys << row.filePath;
    return keys;
}

// The catalogued faces of a collection file, read before its records go.
QStringList catalogedFacesOf(Kernova::FontDatabase& db, const QString& file)
{
    std::vector<std::string> candidates;
    candidates.reserve(Kernova::kMaxCollectionFaces);
    for (uint32_t face = 0; face < Kernova::kMaxCollectionFaces; ++face)
        candidates.push_back(Kernova::makeFaceKey(utf8(file), face));
    QStringList keys;
    for (const Kernova::DbFontRecord& r : db.getFontsByPaths(candidates))
        keys << QString::fromStdString(r.filePath);
    return keys;
}

// Fonts of the system's own folders belong to its packages: never deleted.
bool isSystemFile(const FontItem& row, const QString& file)
{
    if (Kernova::Platform::isOsManagedFontPath(utf8(file)))
        return true;
    for (const FontStyleItem& s : row.styles)
        if (s.filePath == file)
            return s.isSystem || s.isProtected;
    return row.isSystem || row.isProtected;
}

}  // namespace

// Moves the files of the row's family (or style) to the Trash and then
// drops the records of the files that got there; true when it started.
bool FontCatalogModel::deleteFont(int row)
{
    DeletionTarget target;
    {
        auto lists = rowStore.read();
        if (row < 0 || row >= lists->rows.size())
            return false;
        target.row = lists->rows.at(row);
    }
    target.key = CatalogSelection::keyOf(target.row);
    target.wholeFamily = !CatalogSelection::isStyleKey(target.key);
    if (!isStubRow(target.row) && keysOfTarget(target.row).isEmpty())
        return false;
    startDeletion({target});
    return true;
}

void FontCatalogModel::deleteSelected()
{
    if (selection.isEmpty())
        return;
    QList<DeletionTarget> targets;
    {
        auto lists = rowStore.read();
        for (const FontItem& item : lists->rows) {
            if (!selection.containsId(item.familyId))
                continue;
            DeletionTarget t;
            t.row = item;
            t.key = CatalogSelection::keyOf(item);
            t.wholeFamily = !CatalogSelection::isStyleKey(t.key);
            if (isStubRow(item) || !keysOfTarget(item).isEmpty())
                targets << t;
        }
    }
    selection.clear();
    repaintSelection();
    finishSelectionChange();
    if (!targets.isEmpty())
        startDeletion(targets);
}

void FontCatalogModel::startDeletion(QList<DeletionTarget> targets)
{
    FontActivator* eng = &engine();
    const CatalogServices s = services;
    const FileTrashFunction trash = desktop.fileTrash();
    const QString preview = hydration.inputs().previewText;
    runActivationTask([eng, s, trash, targets, preview]() mutable -> std::function<void(FontCatalogModel&)> {
        // A stub row has no files yet: its family is read first, so that
        // every file of it is deleted, not none.
        std::vector<std::string> stubNames;
        for (const DeletionTarget& t : targets)
            if (isStubRow(t.row))
                stubNames.push_back(utf8(t.row.family));
        if (!stubNames.empty() && s.database) {
            QHash<QString, FontItem> built;
            for (const FontItem& row : buildFamilyRows(s, stubNames, preview, -1, false, CatalogFilterSnapshot()))
                built.insert(rowFamilyKey(row.family), row);
            for (DeletionTarget& t : targets)
                if (isStubRow(t.row))
                    t.row = built.value(rowFamilyKey(t.row.family));
        }

        DeletionReport report;
        std::vector<std::string> removedRecords;
        // A file two targets share (faces of one collection) is moved once.
        QSet<QString> movedFiles;
        QSet<QString> keptFiles;
        for (const DeletionTarget& t : targets) {
            bool anyLeft = false;
            for (const QString& key : keysOfTarget(t.row)) {
                const QString file = faceFilePath(key);
                if (movedFiles.contains(file))
                    continue;
                if (keptFiles.contains(file)) {
                    anyLeft = true;
                    continue;
                }
                if (isSystemFile(t.row, key)) {
                    logWarn("Delete refused for a font of the system: " + utf8(file));
                    report.failed << file;
                    keptFiles.insert(file);
                    anyLeft = true;
                    continue;
                }
                const bool collection = Kernova::hasCollectionExtension(utf8(file));
                const QStringList faces = collection && s.database ? catalogedFacesOf(*s.database, file) : QStringList();
                (void)Kernova::deactivateRemovedFiles(*eng, {utf8(file)});  // failures are logged
                std::string error;
                if (trash(file, error)) {
                    report.trashed << file;
                    movedFiles.insert(file);
                    removedRecords.push_back(utf8(file));
                    if (collection) {
                        report.goneFaceKeys << faces;
                        report.collections.append({QFileInfo(file).fileName(), std::max<qsizetype>(1, faces.size())});
                    }
                } else {
                    logWarn("Delete: " + error);
                    report.failed << file;
                    keptFiles.insert(file);
                    anyLeft = true;
                }
            }
            if (!anyLeft && !t.row.family.isEmpty()) {
                report.goneKeys.insert(t.key);
                if (t.wholeFamily)
                    report.goneFamilies << t.row.family;
            }
        }
        if (!removedRecords.empty() && s.database && !s.database->removePaths(removedRecords))
            logError("Delete: the records of " + std::to_string(removedRecords.size())
                     + " files moved to the Trash could not be removed from the database.");
        return [report](FontCatalogModel& model) { model.applyDeletionReport(report); };
    });
}

void FontCatalogModel::applyDeletionReport(const DeletionReport& report)
{
    if (!report.trashed.isEmpty()) {
        std::vector<std::string> paths;
        for (const QString& p : report.trashed)
            paths.push_back(utf8(p));
        for (const QString& key : report.goneFaceKeys)
            paths.push_back(utf8(key));
        organisationStore().setFavorites(paths, false);
        for (const QString& family : report.goneFamilies)
            organisationStore().setFamilyFavorite(utf8(family), {}, false);
        removeRowsForPaths(report.trashed);
    }
    // Rows still listing a family that is gone whole (stubs carry no paths).
    QSet<QString> goneFamilyKeys;
    for (const QString& family : report.goneFamilies)
        goneFamilyKeys.insert(rowFamilyKey(family));
    if (!goneFamilyKeys.isEmpty()) {
        const auto gone = [&goneFamilyKeys](const FontItem& r) { return goneFamilyKeys.contains(rowFamilyKey(r.family)); };
        bool anyLeft = false;
        {
            auto lists = rowStore.read();
            anyLeft = std::any_of(lists->rows.cbegin(), lists->rows.cend(), gone) || std::any_of(lists->allRows.cbegin(), lists->allRows.cend(), gone)
                      || std::any_of(lists->cachedLibraryRows.cbegin(), lists->cachedLibraryRows.cend(), gone);
        }
        if (anyLeft) {
            resetShownRows([&] {
                {
                    auto lists = rowStore.write();
                    lists->rows.removeIf(gone);
                    lists->allRows.removeIf(gone);
                    lists->cachedLibraryRows.removeIf(gone);
                    resyncRowCachesLocked(*lists);
                }
                rebuildPathIndex();
            });
        }
    }
    const qsizetype selectedBefore = selection.count();
    selection.drop(report.goneKeys, goneFamilyKeys);
    recomputeSelectedIds();

    emit totalCountChanged();
    emit activeCountChanged();
    emit favoriteCountChanged();
    if (selection.count() != selectedBefore)
        emit selectedCountChanged();
    updateBatchSelectionState();
    if (!report.trashed.isEmpty())
        updateCategoryCounts(false);

    const auto trashed = static_cast<int>(report.trashed.size());
    const auto failed = static_cast<int>(report.failed.size());
    const bool one = report.collections.size() == 1;
    const QString message = Kernova::trashedFontsText(trashed, failed, int(report.collections.size()),
                                                      one ? report.collections.first().fileName : QString(),
                                                      one ? report.collections.first().fonts : 0);
    emit folderSyncToast(message, failed == 0 ? QStringLiteral("delete") : QStringLiteral("warning"), ToastKind::failure);
    emit fontsDeleted(trashed, failed);
}
