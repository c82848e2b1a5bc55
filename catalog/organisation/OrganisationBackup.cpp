/*
 * Registers two callbacks on the font database: one fills a snapshot from the collection store,
 * the other hands a snapshot's four parts back and logs an error when the store reports failure.
 */
#include "catalog/organisation/OrganisationBackup.h"

#include "library/organisation/CollectionStore.h"
#include "db/FontDatabase.h"
#include "platform/Logger.h"

void installOrganisationBackupHooks(Kernova::FontDatabase& database, CollectionStore& store)
{
    Kernova::OrganisationSnapshotHooks hooks;
    // Both callbacks hold the store by reference, so it must outlive their use by the database.
    hooks.capture = [&store] {
        Kernova::OrganisationSnapshot snapshot;
        store.captureBackup(snapshot.collections, snapshot.favorites, snapshot.syncedFolders, snapshot.settings);
        return snapshot;
    };
    hooks.restore = [&store](const Kernova::OrganisationSnapshot& snapshot) {
        if (!store.restoreFromBackup(snapshot.collections, snapshot.favorites, snapshot.syncedFolders,
                                     snapshot.settings))
            logError("Backup restore: the organisation block of the backup could not be applied in full");
    };
    database.setOrganisationSnapshotHooks(std::move(hooks));
}
