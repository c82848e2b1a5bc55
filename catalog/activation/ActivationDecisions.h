#pragma once
// The decisions behind the catalogue's activation commands, as plain
// functions of the rows: which files a toggle or a batch hands to the
// engine, which rows are never the user's to change, which families each
// bulk command picks, and what the user is told afterwards. The model's
// activation members call these and run the engine and the signals.
#include "catalog/model/CatalogRowStore.h"
#include "catalog/model/FontItem.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Kernova {
struct FontUsageRecord;
}

namespace ActivationDecisions {

// A row the system manages or protects: a toggle is refused with a notice.
bool isProtectedRow(const FontItem& row);
// A style whose file the system manages or protects: a family toggle
// leaves it alone.
bool isSystemStyle(const FontStyleItem& style);
// A row a batch may change (not a system, protected or system-managed row).
bool isBatchEligible(const FontItem& row);
// A row whose files are not read yet.
bool isStub(const FontItem& row);

// What a toggle of a row (styleIndex < 0) or of one of its styles does.
struct ToggleDecision {
    bool activate = true;
    QList<ActivationTarget> targets;
};
ToggleDecision decideToggle(const FontItem& row, int styleIndex);
// The state a toggle leaves its family in, by how many files succeeded.
inline bool stateAfterToggle(bool activate, int succeeded)
{
    return succeeded > 0 ? activate : !activate;
}
// Whether `row` belongs to a finished toggle: it shows one of the files
// the engine answered for, or it is the toggled family.
bool isRowOfToggle(const FontItem& row, const QHash<QString, bool>& fileStates, const QString& familyName);

// The style of `row` whose file (or local copy) has the activation key
// `fileKey`; -1 when none has.
int styleWithFile(const FontItem& row, const QString& fileKey);
// Whether `row` shows the file: as its own file, its local copy or a style's.
bool rowShowsFile(const FontItem& row, const QString& fileKey);

// One file handed to the engine: the row's path (rows compare by it) and
// the local file the engine is given.
struct EngineFile {
    QString rowFile;
    QString local;
};
// The local files of a row in style order, one per distinct file; remote
// files (not on this computer) are left out.
QList<EngineFile> engineFilesOf(const FontItem& row);

// Sets the state of the held stub rows of the families in `familyStates`
// (family key -> state); returns the shown rows that changed.
QList<int> applyStubFamilyStates(HeldRows& lists, const QHash<QString, bool>& familyStates);

// The families each bulk command takes, from the held (and shown) rows.
// Deactivating takes only the active ones where the command says so.
QList<int> libraryFamilies(const QList<FontItem>& held, bool active);
QList<int> activeFamilies(const QList<FontItem>& held);
QList<int> favouriteFamilies(const ShownRows& shown, const QList<FontItem>& held, bool favouritesShown);
// Families with a file among `fileKeys` (activation keys).
QList<int> familiesWithFiles(const QList<FontItem>& held, const QSet<QString>& fileKeys);
// Families with a file in `folderPath` or below it (whole path components).
QList<int> familiesInFolder(const QList<FontItem>& held, const QString& folderPath);
// The families of usage records: the shown rows when the model shows that
// usage view, else the held rows the records name.
QList<int> familiesOfUsage(const std::vector<Kernova::FontUsageRecord>& records, const ShownRows& shown,
                           const QList<FontItem>& held, bool usageViewShown, bool active);

// Seconds a timed activation lasts for a mode word (compared exactly).
uint32_t secondsForTimedMode(const QString& mode, int customSeconds);

// A notice for the user after an activation command.
struct ActivationToast {
    QString text;
    QString icon;
    QString kind;  // ToastKind
};
ActivationToast protectedRowToast(const QString& family);
ActivationToast noLocalFileToast(const QString& family);
QString noLocalFileMessage(const QString& family);
// The engine's messages as one line; none when there were none.
std::optional<ActivationToast> engineFailureToast(const QStringList& errors);
// The timed commands: activated, extended, made permanent, and a timer
// that ran out.
ActivationToast timedActivatedToast(const QString& family);
ActivationToast timedExtendedToast(int addSeconds, const QString& family);
ActivationToast timedPermanentToast(const QString& family);
ActivationToast timedExpiredToast();
// The end of a batch: how many files kept their state; none when all went.
std::optional<ActivationToast> batchEndToast(int failedFiles, bool activating);

}  // namespace ActivationDecisions
