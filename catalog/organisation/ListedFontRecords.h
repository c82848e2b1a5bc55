#pragma once

#include "db/DbFontRecord.h"

#include <functional>
#include <string>
#include <vector>

class CollectionStore;

namespace Kernova {
class FontDatabase;
struct FontInfo;
}  // namespace Kernova

// The catalogue records of a list of font paths (the favourites, a
// collection's members) for the views that show a list rather than a query.
// A listed file the database does not hold yet is parsed on the spot, kept in
// a process-wide cache (so it is parsed once per run) and handed to
// `storeLater` so it can be written to the database off the caller's thread.
// Missing and unparsable files are left out. Returns nothing once `stale`
// says the load moved on.
std::vector<Kernova::DbFontRecord> recordsForListedPaths(
    Kernova::FontDatabase& db, const std::vector<std::string>& paths, const std::function<bool()>& stale,
    const std::function<void(const Kernova::FontInfo&)>& storeLater);

// Writes a parsed font to the database with its file's last-write time.
void storeUnlistedFont(Kernova::FontDatabase& db, const Kernova::FontInfo& info);

// A collection's paths for its view: its own and, when asked, those of its
// descendants; sorted in byte order without repeats.
std::vector<std::string> collectionViewPathList(const CollectionStore& store, const std::string& collectionId,
                                                bool includeSubCollections);
