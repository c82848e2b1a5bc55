/*
 * Writes activation states into the row store after the engine has acted, in four ways: from a set
 * of file results, from the engine's full list of active fonts, for one named file, or by clearing
 * everything. The first three take the write lock, detach the held lists, update held and shown
 * rows alike, and reattach them before returning. The shown rows that changed are returned by
 * index so that the view can be refreshed. clearAll works on lists the caller has already
 * obtained.
 */
#include "catalog/activation/ActivationRowStates.h"

#include "activation/FontActivator.h"
#include "catalog/activation/ActivationSupport.h"

#include <algorithm>

using namespace Kernova::CatalogActivation;

namespace {

// `wanted` must come in trimmed and in lower case; only `styleName` is normalised here. Beyond
// equality, any two names containing "regular" match, so "regular" finds "Condensed Regular",
// while "bold" does not find "SemiBold".
bool styleNameMatches(const QString& wanted, const QString& styleName)
{
    const QString have = styleName.trimmed().toLower();
    return wanted == have
           || (wanted.contains(QLatin1String("regular")) && have.contains(QLatin1String("regular")));
}

// markFontActivated on one row; returns whether it changed.
bool markItem(FontItem& item, const QString& key, const QString& filePath, bool activated, const QString& fam,
              const QString& sty, const QString& styleName, bool& matched)
{
    // `changed` and `matched` are separate answers: a row that already has the wanted state is
    // matched but not changed, and markFile still needs its family id.
    bool changed = false;
    bool any = false;
    bool styleMatched = false;
    const bool familyTest = !fam.isEmpty() && item.family.trimmed().toLower() == fam;
    for (FontStyleItem& s : item.styles) {
        bool match = !key.isEmpty()
                     && (activationKey(s.filePath) == key
                         || (!s.localPath.isEmpty() && activationKey(s.localPath) == key));
        // A file we do not know under this family (a session copy, say):
        // the style of that name stands for it.
        if (!match && familyTest && !sty.isEmpty())
            match = styleNameMatches(sty, s.styleName);
        if (match) {
            styleMatched = true;
            if (s.isActivated != activated) {
                s.isActivated = activated;
                changed = true;
            }
        }
        // Counts the unmatched styles too: when one of two active styles is deactivated, the
        // family stays active.
        any = any || s.isActivated;
    }
    bool itemMatch = styleMatched;
    if (item.styles.isEmpty()) {
        const bool ownFile = !key.isEmpty()
                             && (activationKey(item.filePath) == key
                                 || (!item.localPath.isEmpty() && activationKey(item.localPath) == key));
        // Without styles the row stands for its single file, so its state is simply the new one.
        if (ownFile) {
            itemMatch = true;
            // A filled-in family without styles gains one for the file just activated.
            // Deactivating adds nothing, and a stub is left alone because its files are still to
            // be read.
            any = activated;
        } else if (familyTest && item.hydrated && activated && !filePath.isEmpty()) {
            FontStyleItem s;
            s.styleName = styleName.isEmpty() ? QStringLiteral("Regular") : styleName;
            s.filePath = filePath;
            s.isActivated = true;
            item.styles.append(s);
            if (item.filePath.isEmpty())
                item.filePath = filePath;
            itemMatch = true;
            changed = true;
            any = true;
        }
    }
    if (!itemMatch)
        return changed;
    matched = true;
    if (item.isActivated != any) {
        item.isActivated = any;
        changed = true;
    }
    // A family with nothing active keeps no timer.
    if (!item.isActivated)
        item.timedExpiresAt = 0;
    return changed;
}

}  // namespace

namespace ActivationRowStates {

// An empty set returns before the write lock is taken. `expiresAt` is handed on unread to
// applyStatesToItem for every row.
QList<int> applyFileStates(CatalogRowStore& rowStore, const QHash<QString, bool>& states, const int64_t* expiresAt)
{
    QList<int> changedVisible;
    if (states.isEmpty())
        return changedVisible;
    auto lists = rowStore.write();
    const HeldRows::SharedLists shared = lists->detachHeldLists();
    // Changes in the held lists are not reported; only shown rows have an index the caller can
    // use.
    for (QList<FontItem>* list : {&lists->allRows, &lists->cachedLibraryRows, &lists->cachedSystemRows}) {
        for (FontItem& item : *list)
            applyStatesToItem(item, states, expiresAt);
    }
    for (int i = 0; i < lists->rows.size(); ++i) {
        if (applyStatesToItem(lists->rows[i], states, expiresAt))
            changedVisible << i;
    }
    lists->reattachHeldLists(shared);
    return changedVisible;
}

QList<int> recomputeActivationStates(CatalogRowStore& rowStore, FontActivator& eng, bool& anyChanged)
{
    // The engine is asked for everything before the write lock is taken, so the store is not
    // locked during those calls.
    QSet<QString> activeKeys;
    for (const std::string& p : eng.getActiveFonts())
        activeKeys.insert(activationKey(QString::fromStdString(p)));
    // Expiry by file; entries without an expiry ("session") are left out.
    QHash<QString, int64_t> expiries;
    for (const TimedActivation& t : eng.getTimedActivations()) {
        if (t.expiresAt != 0) {
            const QString k = activationKey(QString::fromStdString(t.filePath));
            // Several timers on one file leave the latest: with 100 and 250 the entry is 250. A
            // missing key reads as 0, so the first timer simply goes in.
            expiries.insert(k, std::max(expiries.value(k), t.expiresAt));
        }
    }

    // Rebuilds one row from the engine's keys, whatever state it held before, and tells whether
    // anything differed.
    auto recompute = [&](FontItem& item) {
        if (!item.hydrated && item.styles.isEmpty() && item.filePath.isEmpty())
            return false;  // a stub: its state arrives with its files
        bool changed = false;
        bool any = false;
        int64_t expires = 0;
        auto activeFile = [&](const QString& path, const QString& local) {
            return activeKeys.contains(activationKey(path))
                   || (!local.isEmpty() && activeKeys.contains(activationKey(local)));
        };
        if (item.styles.isEmpty()) {
            any = activeFile(item.filePath, item.localPath);
        } else {
            for (FontStyleItem& s : item.styles) {
                const bool on = activeFile(s.filePath, s.localPath);
                if (s.isActivated != on) {
                    s.isActivated = on;
                    changed = true;
                }
                any = any || on;
                if (!expiries.isEmpty())
                    expires = std::max(expires, expiries.value(activationKey(s.filePath)));
            }
        }
        // Falls back to the row's main file when no style gave an expiry, which also serves rows
        // without styles.
        if (!expiries.isEmpty() && expires == 0)
            expires = expiries.value(activationKey(item.filePath));
        // A timer left over for a file that is no longer active must not show on the row.
        if (!any)
            expires = 0;
        if (item.isActivated != any || item.timedExpiresAt != expires) {
            item.isActivated = any;
            item.timedExpiresAt = expires;
            changed = true;
        }
        return changed;
    };

    QList<int> changedRows;
    auto lists = rowStore.write();
    const HeldRows::SharedLists shared = lists->detachHeldLists();
    for (QList<FontItem>* list : {&lists->allRows, &lists->cachedLibraryRows, &lists->cachedSystemRows})
        for (FontItem& item : *list)
            anyChanged = recompute(item) || anyChanged;
    for (int i = 0; i < lists->rows.size(); ++i) {
        if (recompute(lists->rows[i])) {
            anyChanged = true;
            changedRows << i;
        }
    }
    lists->reattachHeldLists(shared);
    return changedRows;
}

MarkedFile markFile(CatalogRowStore& rowStore, const QString& filePath, bool activated, const QString& familyName,
                    const QString& styleName)
{
    MarkedFile out;
    if (filePath.isEmpty() && familyName.trimmed().isEmpty())
        return out;
    // The key and the lower-case names are made once for all rows; markItem relies on receiving
    // them in this form, while the original path and style name go along for a style it may add.
    const QString key = activationKey(filePath);
    const QString fam = familyName.trimmed().toLower();
    const QString sty = styleName.trimmed().toLower();
    auto lists = rowStore.write();
    const HeldRows::SharedLists shared = lists->detachHeldLists();
    for (QList<FontItem>* list : {&lists->allRows, &lists->cachedLibraryRows, &lists->cachedSystemRows}) {
        for (FontItem& item : *list) {
            bool matched = false;
            out.changed = markItem(item, key, filePath, activated, fam, sty, styleName, matched) || out.changed;
            // The id comes from the first match in the full list; a match in the cached lists
            // alone does not set it, and the shown rows below serve as the fallback.
            if (matched && out.familyId < 0 && list == &lists->allRows)
                out.familyId = item.familyId;
        }
    }
    for (int i = 0; i < lists->rows.size(); ++i) {
        bool matched = false;
        if (markItem(lists->rows[i], key, filePath, activated, fam, sty, styleName, matched)) {
            // A shown row is listed only when it changed, though a matched row without a change
            // can still supply the family id.
            out.changed = true;
            out.shownRows << i;
        }
        if (matched && out.familyId < 0)
            out.familyId = lists->rows.at(i).familyId;
    }
    lists->reattachHeldLists(shared);
    return out;
}

// Takes no lock itself, so the caller must hold the store for writing.
int clearAll(HeldRows& lists, bool activeView)
{
    auto clear = [](QList<FontItem>& list) {
        for (FontItem& item : list) {
            item.isActivated = false;
            for (FontStyleItem& s : item.styles)
                s.isActivated = false;
        }
    };
    clear(lists.allRows);
    clear(lists.cachedLibraryRows);
    // In the active view nothing is left to show, so the rows go, together with the record of
    // hydrated ones, and the count returned is 0. In other views the rows stay and only lose their
    // state.
    if (activeView) {
        lists.rows.clear();
        lists.hydratedRows.clear();
    } else {
        clear(lists.rows.list());
    }
    return static_cast<int>(lists.rows.size());
}

}  // namespace ActivationRowStates
