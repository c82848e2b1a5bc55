#pragma once

class CollectionStore;
namespace Kernova {
class FontDatabase;
}

// Makes database backups carry the organisation store's collections,
// favourites, watched folders and preferences, and a restore hand them back
// to the store. Tags already live in the database and travel with it.
void installOrganisationBackupHooks(Kernova::FontDatabase& database, CollectionStore& store);
