/*
 * Turns a request for a wanted state into one step for the model to run, without changing any
 * state itself except through the fill lookup. The row store is searched under short read locks,
 * and a row found is filled in and copied out before it is judged. Because a toggle flips whatever
 * is there, the current state is compared first and an equal state gives an empty step. Only
 * runFileOnEngine calls the engine.
 */
#include "catalog/activation/ActivationDispatch.h"

#include "activation/FontActivator.h"
#include "catalog/activation/ActivationDecisions.h"
#include "catalog/activation/ActivationSupport.h"

#include <optional>

using namespace Kernova::CatalogActivation;

namespace ActivationDispatch {

namespace {

// The toggle of `row` that brings the file of key `key` to `active`; none
// when the row is gone.
std::optional<Step> toggleIfDifferent(const CatalogRowStore& store, const Lookups& lookups, int row,
                                      const QString& key, bool active)
{
    // Three outcomes: no value means the row is gone and the caller should look further, an empty
    // step means the state is already right, and a toggle step means it must flip.
    FontItem item;
    if (!filledRow(store, lookups, row, item))
        return std::nullopt;
    const int style = ActivationDecisions::styleWithFile(item, key);
    // When no style has the file, the row's own state is compared and the step carries style -1,
    // which toggles the whole row.
    const bool current = style >= 0 ? item.styles.at(style).isActivated : item.isActivated;
    if (current == active)
        return Step{};
    return Step{Step::Kind::ToggleRow, row, style, {}};
}

}  // namespace

bool filledRow(const CatalogRowStore& store, const Lookups& lookups, int row, FontItem& out)
{
    // The first lock lasts only for this look at the row. It is let go before fillRow runs,
    // because filling the row in has to change the store.
    bool stub = false;
    {
        auto lists = store.read();
        if (!lists->rows.holds(row))
            return false;
        stub = !lists->rows.at(row).hydrated;
    }
    if (stub && lookups.fillRow)
        lookups.fillRow(row);
    // The row is looked up again, since the list may have shrunk while no lock was held. The
    // result is a copy, so callers can use it after the lock is gone.
    auto lists = store.read();
    if (!lists->rows.holds(row))
        return false;
    out = lists->rows.at(row);
    return true;
}

Step forPath(const CatalogRowStore& store, const Lookups& lookups, const QString& filePath, bool active,
             const QString& familyName)
{
    if (filePath.isEmpty())
        return {};
    const QString key = activationKey(filePath);
    int shownRow = -1;
    {
        // The lock ends with this block, as toggleIfDifferent takes its own and may fill the row
        // in.
        auto lists = store.read();
        for (int i = 0; i < lists->rows.size() && shownRow < 0; ++i)
            if (ActivationDecisions::rowShowsFile(lists->rows.at(i), key))
                shownRow = i;
    }
    if (shownRow >= 0)
        if (const auto step = toggleIfDifferent(store, lookups, shownRow, key, active))
            return *step;

    // A name given by the caller wins; the catalogue is asked only when it is blank.
    QString name = familyName.trimmed();
    if (name.isEmpty() && lookups.familyOfFile)
        name = lookups.familyOfFile(filePath).trimmed();
    if (!name.isEmpty() && lookups.findFamily) {
        const int row = lookups.findFamily(name);
        if (row >= 0)
            if (const auto step = toggleIfDifferent(store, lookups, row, key, active))
                return *step;
    }
    // Reached when no shown row was found, or when the one found went away in the meantime.
    return Step{Step::Kind::EngineFile, -1, -1, {}};
}

Step forFamily(const CatalogRowStore& store, const Lookups& lookups, int familyId, bool active)
{
    int shownRow = -1;
    FontItem held;
    bool haveHeld = false;
    {
        // Both searches run under one lock, so a family cannot move between the shown and held
        // rows from one to the other.
        auto lists = store.read();
        for (int i = 0; i < lists->rows.size() && shownRow < 0; ++i)
            if (lists->rows.at(i).familyId == familyId)
                shownRow = i;
        if (shownRow < 0) {
            for (const FontItem& item : lists->allRows) {
                if (item.familyId == familyId) {
                    held = item;
                    haveHeld = true;
                    break;
                }
            }
        }
    }
    if (shownRow >= 0) {
        FontItem item;
        if (!filledRow(store, lookups, shownRow, item))
            return {};
        // Tested on the filled copy, since a stub's path and state may not be known before that.
        if (ActivationDecisions::isProtectedRow(item) || item.isActivated == active)
            return {};
        return Step{Step::Kind::ToggleRow, shownRow, -1, {}};
    }
    // A held row that is still a stub has no files yet: the engine run
    // reads them.
    if (!haveHeld || ActivationDecisions::isProtectedRow(held))
        return {};
    // Unlike the shown case, the held row's state is not compared with the wanted one: the step is
    // given even when they agree.
    return Step{Step::Kind::EngineFamily, -1, -1, held};
}

int familyIdByName(const QList<FontItem>& held, const QString& familyName)
{
    const QString name = familyName.trimmed().toLower();
    if (name.isEmpty())
        return -1;
    for (const FontItem& item : held)
        if (item.family.trimmed().toLower() == name)
            return item.familyId;
    return -1;
}

// Looks only at the styles' own paths; the row's main file and local copies are not compared.
int familyIdWithFile(const QList<FontItem>& held, const QString& fileKey)
{
    for (const FontItem& item : held)
        for (const FontStyleItem& s : item.styles)
            if (activationKey(s.filePath) == fileKey)
                return item.familyId;
    return -1;
}

// The engine's message is passed on whether or not the call succeeded, so `ok` alone tells the
// outcome.
FileRun runFileOnEngine(FontActivator& engine, const QString& path, bool active)
{
    std::string error;
    FileRun run;
    run.ok = active ? engine.activateFont(utf8(path), error) : engine.deactivateFont(utf8(path), error);
    run.message = QString::fromStdString(error);
    return run;
}

}  // namespace ActivationDispatch
