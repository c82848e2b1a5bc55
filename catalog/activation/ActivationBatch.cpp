/*
 * Works through a list of family ids in small steps, so that a large activation or deactivation is
 * not handed over at once. begin notes a key for each id that has a row, takeStep returns the next
 * families as copies, and stepDone adds up the failures before the next step. An over-limit
 * request can be parked first, and finish hands back the failure total.
 */
#include "catalog/activation/ActivationBatch.h"

#include "catalog/model/CatalogRowStore.h"
#include "catalog/views/CatalogSelection.h"

#include <QSet>

#include <utility>

bool ActivationBatch::parkIfLarge(bool active, const QList<int>& ids)
{
    if (ids.size() <= kConfirmLimit)
        return false;
    m_parkedActivating = active;
    m_parked = ids;
    return true;
}

bool ActivationBatch::takeParked(bool& active, QList<int>& ids)
{
    // Taking empties the parked list, so a second call returns false and leaves the caller's ids
    // empty.
    ids = std::exchange(m_parked, {});
    active = m_parkedActivating;
    return !ids.isEmpty();
}

void ActivationBatch::begin(bool active, const QList<int>& ids, const HeldRows& lists)
{
    m_keys.clear();
    const QSet<int> wanted(ids.cbegin(), ids.cend());
    // Ids may point to other families after a reload, so the key is kept too; the first row of an
    // id wins.
    const auto note = [&](const FontItem& item) {
        if (wanted.contains(item.familyId) && !m_keys.contains(item.familyId))
            m_keys.insert(item.familyId, CatalogSelection::keyOf(item));
    };
    for (const FontItem& item : lists.allRows)
        note(item);
    for (const FontItem& item : lists.rows)
        note(item);
    m_failedFiles = 0;
    m_queue = ids;
    m_total = static_cast<int>(ids.size());
    m_current = 0;
    m_activating = active;
    m_running = true;
    m_cancelled = false;
}

QList<FontItem> ActivationBatch::takeStep(const HeldRows& lists, const std::function<bool(const FontItem&)>& eligible)
{
    QList<FontItem> families;
    QHash<QString, const FontItem*> keyIndex;
    for (int n = 0; n < kStepSize && !m_queue.isEmpty(); ++n) {
        const int id = m_queue.takeFirst();
        // Skipped ids count as well, so progress can still reach m_total.
        ++m_current;
        const QString key = m_keys.value(id);
        if (key.isEmpty())
            continue;
        const auto firstOfId = [&](const auto& list) -> const FontItem* {
            for (const FontItem& item : list) {
                // If id 7 was noted with key A but its row now has key B, this gives null and A is
                // looked up by key.
                if (item.familyId == id)
                    return CatalogSelection::keyOf(item) == key ? &item : nullptr;
            }
            return nullptr;
        };
        const FontItem* found = firstOfId(lists.allRows);
        if (!found)
            found = firstOfId(lists.rows);
        if (!found) {
            // The rows were loaded again: one index of the keys serves the
            // rest of this step.
            if (keyIndex.isEmpty()) {
                for (const FontItem& item : std::as_const(lists.rows))
                    keyIndex.insert(CatalogSelection::keyOf(item), &item);
                // Inserted last, so allRows wins over rows for the same key.
                for (const FontItem& item : std::as_const(lists.allRows))
                    keyIndex.insert(CatalogSelection::keyOf(item), &item);
            }
            found = keyIndex.value(key, nullptr);
        }
        if (found && eligible(*found))
            families << *found;
    }
    m_stepInFlight = true;
    return families;
}

bool ActivationBatch::stepDone(int failedFiles)
{
    m_failedFiles += failedFiles;
    m_stepInFlight = false;
    return hasWork();
}

void ActivationBatch::cancel()
{
    // The step in flight and the failure count stay as they are; stepDone and finish settle them.
    m_cancelled = true;
    m_queue.clear();
    m_running = false;
}

int ActivationBatch::finish()
{
    m_running = false;
    broadcastHold.reset();
    return std::exchange(m_failedFiles, 0);
}
