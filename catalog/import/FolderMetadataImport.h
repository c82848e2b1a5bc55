#pragma once

#include <QString>

class CollectionStore;

// Applies the metadata file of a watched folder to the organisation store:
// its collections are created when no collection has their name, its fonts
// join the named collections, and those marked as favourites become ones.
// Entries naming paths outside the folder are refused and logged. False when
// the folder has no readable metadata file. Any thread.
bool importFolderMetadata(CollectionStore& store, const QString& folder);
