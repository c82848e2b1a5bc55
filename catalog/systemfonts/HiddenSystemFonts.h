#pragma once

// The system fonts the user hid, as one process-wide set of names (family
// names or file paths, trimmed and lower-cased) that the row builder reads
// without a model at hand. The catalogue model keeps its own copy and
// writes both together.

#include "db/DbFontRecord.h"
#include "db/FontDatabaseRecords.h"

#include <QSet>
#include <QString>

#include <mutex>
#include <optional>

namespace HiddenSystemFonts {

// Guards the shared set and every model's own copy.
std::mutex& mutex();
// The shared set; absent until first filled. Only with mutex() held.
std::optional<QSet<QString>>& sharedLocked();
// A copy of the shared set (empty while absent), taken under the lock.
QSet<QString> snapshot();
// The form names are stored in: trimmed, then lower-cased.
QString normalize(const QString& name);

// Whether the row builder leaves record `r` out for `hidden`: a system font
// (flagged so, or in a folder the system manages) whose family or path is
// hidden.
bool hides(const QSet<QString>& hidden, const Kernova::DbFontRecord& r);

// Takes the fonts `hidden` leaves out of the catalogue's counts, as the
// views leave them out of their rows. `familyRecords` holds every record of
// each family that has a hidden font (a family counts as one of the unique
// families while any of its fonts is left).
void subtractHidden(Kernova::CatalogStats& stats, const QSet<QString>& hidden,
                    const std::vector<Kernova::DbFontRecord>& familyRecords);

}  // namespace HiddenSystemFonts
