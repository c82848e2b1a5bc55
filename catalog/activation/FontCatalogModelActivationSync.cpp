// Bringing the rows in line with the activation engine: a change reported
// from elsewhere, a full recomputation from the engine's sets, and the
// command that deactivates everything. Only the styles whose own files are
// active are shown active; a family name alone never marks every style.
#include "catalog/FontCatalogModel.h"

#include "activation/FontActivator.h"
#include "catalog/activation/ActivationSupport.h"

#include <QReadLocker>
#include <QWriteLocker>

using namespace Kernova::CatalogActivation;

namespace {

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
        any = any || s.isActivated;
    }
    bool itemMatch = styleMatched;
    if (item.styles.isEmpty()) {
        const bool ownFile = !key.isEmpty()
                             && (activationKey(item.filePath) == key
                                 || (!item.localPath.isEmpty() && activationKey(item.localPath) == key));
        if (ownFile) {
            itemMatch = true;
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
    if (!item.isActivated)
        item.timedExpiresAt = 0;
    return changed;
}

}  // namespace

void FontCatalogModel::markFontActivated(const QString& filePath, bool activated, const QString& familyName,
                                         const QString& styleName)
{
    if (filePath.isEmpty() && familyName.trimmed().isEmpty())
        return;
    const QString key = activationKey(filePath);
    const QString fam = familyName.trimmed().toLower();
    const QString sty = styleName.trimmed().toLower();
    bool changed = false;
    QList<int> changedRows;
    int firstId = -1;
    {
        auto lists = rowStore.write();
        const HeldRows::SharedLists shared = lists->detachHeldLists();
        for (QList<FontItem>* list : {&lists->allRows, &lists->cachedLibraryRows, &lists->cachedSystemRows}) {
            for (FontItem& item : *list) {
                bool matched = false;
                changed = markItem(item, key, filePath, activated, fam, sty, styleName, matched) || changed;
                if (matched && firstId < 0 && list == &lists->allRows)
                    firstId = item.familyId;
            }
        }
        for (int i = 0; i < lists->rows.size(); ++i) {
            bool matched = false;
            if (markItem(lists->rows[i], key, filePath, activated, fam, sty, styleName, matched)) {
                changed = true;
                changedRows << i;
            }
            if (matched && firstId < 0)
                firstId = lists->rows.at(i).familyId;
        }
        lists->reattachHeldLists(shared);
    }
    if (!changed)
        return;
    publishRowChanges(changedRows, {IsActivatedRole, StylesRole, TimedExpiresAtRole, IsTimedRole});
    // The Active view gains the family from the catalogue.
    if (m_filterMode == 1 && activated)
        reloadIfDatabaseBacked();
    emit activeCountChanged();
    emit fontActivationChanged(filePath, activated, firstId);
}

void FontCatalogModel::refreshActivationStates()
{
    bool anyChanged = false;
    const QList<int> changedRows = recomputeActivationStates(anyChanged);
    publishRowChanges(changedRows, {IsActivatedRole, StylesRole, TimedExpiresAtRole, IsTimedRole});
    if (anyChanged && m_filterMode == 1)
        reloadIfDatabaseBacked();
    emit activeCountChanged();
}

void FontCatalogModel::deactivateAll()
{
    FontActivator* eng = &engine();
    runActivationTask([eng]() -> std::function<void(FontCatalogModel&)> {
        eng->deactivateAll();
        return [](FontCatalogModel& model) {
            ++model.libraryRevision;
            const bool activeView = model.m_filterMode == 1;
            if (activeView)
                model.beginResetModel();
            int count = 0;
            {
                auto lists = model.rowStore.write();
                auto clear = [](QList<FontItem>& list) {
                    for (FontItem& item : list) {
                        item.isActivated = false;
                        for (FontStyleItem& s : item.styles)
                            s.isActivated = false;
                    }
                };
                clear(lists->allRows);
                clear(lists->cachedLibraryRows);
                if (activeView) {
                    lists->rows.clear();
                    lists->hydratedRows.clear();
                } else {
                    clear(lists->rows.list());
                }
                count = static_cast<int>(lists->rows.size());
            }
            if (activeView)
                model.endResetModel();
            else if (count > 0)
                emit model.dataChanged(model.index(0), model.index(count - 1), {IsActivatedRole, StylesRole});
            emit model.activeCountChanged();
            emit model.fontActivationChanged(QString(), false, -1);
        };
    });
}
