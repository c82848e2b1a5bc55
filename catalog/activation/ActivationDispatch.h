#pragma once
// Where the commands by path and by family go: to a toggle of the shown
// row that holds the file or family, to the engine alone for a file no row
// shows, or to the engine for a family held but not shown. Plain code over
// the row store; the model fills in stub rows and finds families for it
// through the lookups, and runs what is decided.
#include "catalog/model/CatalogRowStore.h"
#include "catalog/model/FontItem.h"

#include <QString>

#include <functional>

class FontActivator;

namespace ActivationDispatch {

// The model's ways of reading rows that the dispatch cannot do alone.
struct Lookups {
    // Fills in shown row `row` when it is a stub (its files are then known).
    std::function<void(int row)> fillRow;
    // The shown row of a family; -1 when none.
    std::function<int(const QString& family)> findFamily;
    // The family the catalogue records for a file; empty when unknown.
    std::function<QString(const QString& path)> familyOfFile;
};

// Shown row `row`, a stub filled in first; false when there is none.
bool filledRow(const CatalogRowStore& store, const Lookups& lookups, int row, FontItem& out);

// What a command does.
struct Step {
    enum class Kind {
        Nothing,     // already in that state, or refused
        ToggleRow,   // toggle shown `row` (its style `style`, or the row when -1)
        EngineFile,  // no row shows the file: the engine alone
        EngineFamily // the family is held, not shown: its files on the engine
    };
    Kind kind = Kind::Nothing;
    int row = -1;
    int style = -1;
    FontItem family;  // EngineFamily: the held row
};

// Sets the file at `filePath` to `active`: the shown row showing the file
// first, then the shown row of its family (`familyName`, or the one the
// catalogue records for the file). A row whose matching style (or itself)
// is in that state already needs nothing.
Step forPath(const CatalogRowStore& store, const Lookups& lookups, const QString& filePath, bool active,
             const QString& familyName);
// Sets family `familyId` to `active`: its shown row when shown (a
// protected row, or one in that state already, needs nothing), else its
// held row unless protected.
Step forFamily(const CatalogRowStore& store, const Lookups& lookups, int familyId, bool active);
// The id of the held family named `familyName` (case and outer spaces
// ignored); -1 when none.
int familyIdByName(const QList<FontItem>& held, const QString& familyName);
// The id of the first held family with a style file of activation key
// `fileKey`; -1 when none.
int familyIdWithFile(const QList<FontItem>& held, const QString& fileKey);

// The engine alone on one file: whether it answered yes, and its message.
struct FileRun {
    bool ok = false;
    QString message;
};
FileRun runFileOnEngine(FontActivator& engine, const QString& path, bool active);

}  // namespace ActivationDispatch
