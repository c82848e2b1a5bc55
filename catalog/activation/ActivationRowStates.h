#pragma once
// The activation state of the held rows brought in line with the engine:
// plain functions over the row store, which take its write access
// themselves. The catalogue model's activation members call them and then
// tell the views about the shown rows returned.
#include "catalog/model/CatalogRowStore.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>

class FontActivator;

namespace ActivationRowStates {

// Sets the state of every row (shown, held, cached library and system rows)
// showing one of these files (activation key -> active), and, when given,
// the expiry of the rows so touched. Returns the shown rows that changed.
QList<int> applyFileStates(CatalogRowStore& rowStore, const QHash<QString, bool>& states,
                           const int64_t* expiresAt = nullptr);
// Recomputes every row from the engine's active and timed sets; returns the
// shown rows that changed and sets `anyChanged` when any row did.
QList<int> recomputeActivationStates(CatalogRowStore& rowStore, FontActivator& eng, bool& anyChanged);

// A change of one file reported from elsewhere (`filePath`, or without a
// known file the style `styleName` of `familyName`): the rows showing it
// follow. Only the styles whose own files match are marked; a family name
// alone never marks every style, and a hydrated row of the family with no
// styles gains the file as its style when it is activated.
struct MarkedFile {
    bool changed = false;     // any row changed
    QList<int> shownRows;     // the shown rows that changed
    int familyId = -1;        // the first family found showing the file
};
MarkedFile markFile(CatalogRowStore& rowStore, const QString& filePath, bool activated, const QString& familyName,
                    const QString& styleName);
// After the engine deactivated everything: every held and shown row
// inactive; the Active view is left empty. Returns the shown rows left.
int clearAll(HeldRows& lists, bool activeView);

}  // namespace ActivationRowStates
