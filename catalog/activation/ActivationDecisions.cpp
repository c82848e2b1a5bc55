/*
 * Decides, from row data alone, what the activation commands should do and what the user is told.
 * The tests at the top sort rows and styles into protected, eligible and stub; the toggle and bulk
 * pickers build on them and return targets or family ids, leaving the engine run to the caller. Of
 * the row functions here, only applyStubFamilyStates writes, and it writes to the lists it is
 * handed. The pickers keep the order of the rows they read, and the toast functions turn results
 * into a text, an icon and a kind.
 */
#include "catalog/activation/ActivationDecisions.h"

#include "catalog/activation/ActivationSupport.h"
#include "catalog/model/RowKeys.h"
#include "catalog/model/ToastKind.h"
#include "db/FontDatabaseRecords.h"
#include "platform/PathKey.h"
#include "platform/SystemFontDirectories.h"
#include "platform/Wording.h"

#include <QDir>

using Kernova::CatalogActivation::activationKey;
using Kernova::CatalogActivation::filesOfRow;
using Kernova::CatalogActivation::isRemote;
using Kernova::CatalogActivation::utf8;

namespace ActivationDecisions {

// The system flag alone does not protect a row: its main file must also lie in a path the OS
// manages. A system family whose main file lies elsewhere can therefore still be toggled, and
// decideToggle then leaves out its system styles one by one.
bool isProtectedRow(const FontItem& row)
{
    return row.isProtected || (row.isSystem && Kernova::Platform::isOsManagedFontPath(utf8(row.filePath)));
}

// Judges the style by its own flag and path, without the row's flags, so one family can hold both
// system styles and the user's own.
bool isSystemStyle(const FontStyleItem& style)
{
    return style.isProtected || Kernova::Platform::isOsManagedFontPath(utf8(style.filePath));
}

// Stricter than isProtectedRow: here the system flag alone rules the row out. A mixed family can
// be toggled by hand, yet the bulk commands that use this test pass over it.
bool isBatchEligible(const FontItem& row)
{
    return !row.isSystem && !row.isProtected && !Kernova::Platform::isOsManagedFontPath(utf8(row.filePath));
}

bool isStub(const FontItem& row)
{
    // A row marked hydrated still counts as a stub when it has neither styles nor a path, since
    // there is nothing to hand to the engine.
    return !row.hydrated || (row.styles.isEmpty() && row.filePath.isEmpty());
}

// An index outside the style list, whether negative or too large, means the whole row.
ToggleDecision decideToggle(const FontItem& row, int styleIndex)
{
    ToggleDecision out;
    const auto targetOf = [&row](const FontStyleItem& s) {
        // The local copy is preferred as the path; the remote address travels along in either
        // case.
        return ActivationTarget{s.localPath.isEmpty() ? s.filePath : s.localPath, s.remoteUrl, row.family,
                                s.styleName};
    };
    if (styleIndex >= 0 && styleIndex < row.styles.size()) {
        const FontStyleItem& s = row.styles.at(styleIndex);
        // A single style flips by its own state, which may differ from the family's.
        out.activate = !s.isActivated;
        out.targets.append(targetOf(s));
        return out;
    }
    // The row's flag sets one direction for the whole family. With three styles of which one is
    // active and the row marked active, all the targets are deactivated rather than each being
    // flipped.
    out.activate = !row.isActivated;
    for (const FontStyleItem& s : row.styles)
        if (!isSystemStyle(s))  // the user's own files of a mixed family
            out.targets.append(targetOf(s));
    // Tests the styles, not the targets: a family whose styles were all skipped as system files
    // ends with no targets, and its main file is not slipped in instead.
    if (row.styles.isEmpty())
        out.targets.append(
            {row.localPath.isEmpty() ? row.filePath : row.localPath, row.remoteUrl, row.family, row.subfamily});
    return out;
}

// Styles and the row's own file are compared by path key first. The family key then also takes in
// rows that show none of the answered files, such as stubs.
bool isRowOfToggle(const FontItem& row, const QHash<QString, bool>& fileStates, const QString& familyName)
{
    for (const FontStyleItem& s : row.styles)
        if (fileStates.contains(activationKey(s.filePath)))
            return true;
    return fileStates.contains(activationKey(row.filePath)) || rowFamilyKey(row.family) == rowFamilyKey(familyName);
}

int styleWithFile(const FontItem& row, const QString& fileKey)
{
    // The first matching style wins. A missing local copy is kept out of the comparison, so it
    // cannot match by being empty.
    for (int k = 0; k < row.styles.size(); ++k) {
        const FontStyleItem& s = row.styles.at(k);
        if (activationKey(s.filePath) == fileKey || (!s.localPath.isEmpty() && activationKey(s.localPath) == fileKey))
            return k;
    }
    return -1;
}

bool rowShowsFile(const FontItem& row, const QString& fileKey)
{
    return activationKey(row.filePath) == fileKey
           || (!row.localPath.isEmpty() && activationKey(row.localPath) == fileKey) || styleWithFile(row, fileKey) >= 0;
}

// Each entry keeps the path the row knows beside the path the engine gets, so results can be
// matched back to the row.
QList<EngineFile> engineFilesOf(const FontItem& row)
{
    QList<EngineFile> out;
    for (const QString& file : filesOfRow(row)) {
        QString local = file;
        // The loop does not stop at a match: when several styles share the file, the last one with
        // a local copy decides.
        for (const FontStyleItem& s : row.styles)
            if (s.filePath == file && !s.localPath.isEmpty())
                local = s.localPath;
        // Tested after the local copy is put in, so a remote style that has a copy on this
        // computer stays in.
        if (!isRemote(local))
            out.append({file, local});
    }
    return out;
}

QList<int> applyStubFamilyStates(HeldRows& lists, const QHash<QString, bool>& familyStates)
{
    QList<int> changed;
    if (familyStates.isEmpty())
        return changed;
    // The held lists are updated without being reported; only the shown rows below yield indices,
    // because those are what the caller gets back.
    for (QList<FontItem>* list : {&lists.allRows, &lists.cachedLibraryRows}) {
        for (FontItem& item : *list) {
            if (isStub(item)) {
                const auto it = familyStates.constFind(rowFamilyKey(item.family));
                if (it != familyStates.constEnd())
                    item.isActivated = it.value();
            }
        }
    }
    for (int i = 0; i < lists.rows.size(); ++i) {
        if (!isStub(lists.rows.at(i)))
            continue;
        const auto it = familyStates.constFind(rowFamilyKey(lists.rows.at(i).family));
        // A row already in the wanted state is left out, so the returned indices, in ascending
        // order, name real changes only.
        if (it != familyStates.constEnd() && lists.rows.at(i).isActivated != it.value()) {
            lists.rows[i].isActivated = it.value();
            changed << i;
        }
    }
    return changed;
}

// Activating takes every eligible family, even those already active; deactivating takes only the
// active ones. With three eligible families of which one is active, that gives three ids or one.
QList<int> libraryFamilies(const QList<FontItem>& held, bool active)
{
    QList<int> ids;
    for (const FontItem& item : held)
        if (isBatchEligible(item) && (active || item.isActivated))
            ids << item.familyId;
    return ids;
}

QList<int> activeFamilies(const QList<FontItem>& held)
{
    QList<int> ids;
    for (const FontItem& item : held)
        if (isBatchEligible(item) && item.isActivated)
            ids << item.familyId;
    return ids;
}

QList<int> favouriteFamilies(const ShownRows& shown, const QList<FontItem>& held, bool favouritesShown)
{
    QList<int> ids;
    // When the favourites are on screen, the shown rows are the selection as they stand, and the
    // favourite flag is not tested again.
    if (favouritesShown) {
        for (const FontItem& item : shown)
            if (isBatchEligible(item))
                ids << item.familyId;
        return ids;
    }
    for (const FontItem& item : held)
        if (isBatchEligible(item) && item.isFavorite)
            ids << item.familyId;
    return ids;
}

// Eligibility is not tested here, so the ids can include system families; a batch refuses those
// through the `eligible` test of takeStep.
QList<int> familiesWithFiles(const QList<FontItem>& held, const QSet<QString>& fileKeys)
{
    QList<int> ids;
    for (const FontItem& item : held) {
        bool member = fileKeys.contains(activationKey(item.filePath));
        for (int k = 0; k < item.styles.size() && !member; ++k)
            member = fileKeys.contains(activationKey(item.styles.at(k).filePath));
        if (member)
            ids << item.familyId;
    }
    return ids;
}

QList<int> familiesInFolder(const QList<FontItem>& held, const QString& folderPath)
{
    QList<int> ids;
    if (folderPath.trimmed().isEmpty())
        return ids;
    // Both sides are cleaned before comparing, so "/fonts/a/../b" and "/fonts/b" count as the same
    // folder. A blank folder has already returned with no families.
    const std::string folder = utf8(QDir::cleanPath(folderPath.trimmed()));
    const auto inside = [&folder](const QString& path) {
        return !path.isEmpty() && Kernova::Platform::isSameOrInside(utf8(QDir::cleanPath(path)), folder);
    };
    for (const FontItem& item : held) {
        bool member = inside(item.filePath);
        for (int k = 0; k < item.styles.size() && !member; ++k)
            member = inside(item.styles.at(k).filePath);
        if (member)
            ids << item.familyId;
    }
    return ids;
}

// In the usage view the records are not read, as the shown rows already stand for them. Otherwise
// a held family is taken when its name, trimmed and in lower case, equals a record's font key
// treated the same way.
QList<int> familiesOfUsage(const std::vector<Kernova::FontUsageRecord>& records, const ShownRows& shown,
                           const QList<FontItem>& held, bool usageViewShown, bool active)
{
    QList<int> ids;
    if (usageViewShown) {
        for (const FontItem& item : shown)
            if (isBatchEligible(item) && (active || item.isActivated))
                ids << item.familyId;
        return ids;
    }
    QSet<QString> keys;
    for (const auto& r : records)
        keys.insert(QString::fromStdString(r.fontKey).trimmed().toLower());
    for (const FontItem& item : held)
        if (isBatchEligible(item) && keys.contains(item.family.trimmed().toLower()) && (active || item.isActivated))
            ids << item.familyId;
    return ids;
}

// An unknown word, and a custom length of zero or less, give one hour. So "custom" with 90 gives
// 90, and with 0 gives 3600. "session" gives 0, which stands for no expiry, and "today" is a full
// 24 hours, not the time left until midnight.
uint32_t secondsForTimedMode(const QString& mode, int customSeconds)
{
    static const QHash<QString, uint32_t> presets = {
        {QStringLiteral("15m"), 900},     {QStringLiteral("30m"), 1800},   {QStringLiteral("1h"), 3600},
        {QStringLiteral("2h"), 7200},     {QStringLiteral("4h"), 14400},   {QStringLiteral("8h"), 28800},
        {QStringLiteral("today"), 86400}, {QStringLiteral("session"), 0},
    };
    if (mode == QLatin1String("custom"))
        return customSeconds > 0 ? static_cast<uint32_t>(customSeconds) : 3600;
    return presets.value(mode, 3600);
}

ActivationToast protectedRowToast(const QString& family)
{
    return {QStringLiteral("'%1' is a system font: it is always available and cannot be "
                           "activated or deactivated here.")
                .arg(family),
            QStringLiteral("warning"), ToastKind::warning};
}

QString noLocalFileMessage(const QString& family)
{
    return QStringLiteral("No local font file for ") + family
           + QStringLiteral(": the family has no file on this computer to activate.");
}

ActivationToast noLocalFileToast(const QString& family)
{
    return {noLocalFileMessage(family), QStringLiteral("warning"), ToastKind::failure};
}

std::optional<ActivationToast> engineFailureToast(const QStringList& errors)
{
    if (errors.isEmpty())
        return std::nullopt;
    // Repeated messages are told once, in the order they first came: "a", "b", "a" becomes "a b".
    QStringList distinct;
    for (const QString& e : errors)
        if (!distinct.contains(e))
            distinct << e;
    return ActivationToast{distinct.join(QLatin1Char(' ')), QStringLiteral("warning"), ToastKind::failure};
}

std::optional<ActivationToast> batchEndToast(int failedFiles, bool activating)
{
    if (failedFiles <= 0)
        return std::nullopt;
    return ActivationToast{QStringLiteral("%1 could not be %2.")
                               .arg(Kernova::Platform::counted(failedFiles, QStringLiteral("font file")),
                                    activating ? QStringLiteral("activated") : QStringLiteral("deactivated")),
                           QStringLiteral("warning"), ToastKind::failure};
}

ActivationToast timedActivatedToast(const QString& family)
{
    return {QStringLiteral("Activated font with timer: ") + family, QStringLiteral("timer"), ToastKind::success};
}

ActivationToast timedExtendedToast(int addSeconds, const QString& family)
{
    // Whole minutes, rounded down: 90 seconds reads as 1m. The family goes in last, so a percent
    // sign in its name is not taken for a placeholder.
    return {QStringLiteral("Extended timer by %1m for %2").arg(addSeconds / 60).arg(family), QStringLiteral("timer"),
            ToastKind::success};
}

ActivationToast timedPermanentToast(const QString& family)
{
    return {QStringLiteral("Font activation is now permanent: ") + family, QStringLiteral("check"),
            ToastKind::success};
}

ActivationToast timedExpiredToast()
{
    return {QStringLiteral("Timed font activation expired and was deactivated."), QStringLiteral("timer"),
            ToastKind::failure};
}

}  // namespace ActivationDecisions
