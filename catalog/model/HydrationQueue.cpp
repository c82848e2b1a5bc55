/*
 * Keeps a family from being hydrated twice at once: claim() marks the keys it hands out, and they
 * are passed over until release() or forgetPending() drops them.
 */
#include "catalog/model/HydrationQueue.h"

#include <QMutexLocker>

void HydrationQueue::setInputs(Inputs inputs)
{
    QMutexLocker lock(&m_mutex);
    m_inputs = std::move(inputs);
}

HydrationQueue::Inputs HydrationQueue::inputs() const
{
    QMutexLocker lock(&m_mutex);
    return m_inputs;
}

HydrationQueue::Claim HydrationQueue::claim(const std::vector<QString>& familyKeys)
{
    Claim out;
    QMutexLocker lock(&m_mutex);
    for (size_t i = 0; i < familyKeys.size(); ++i) {
        if (m_pending.contains(familyKeys[i]))
            continue;
        m_pending.insert(familyKeys[i]);
        out.claimed.push_back(i);
    }
    // Copied under the same lock as the claim, so a concurrent setInputs() falls wholly before or
    // after it.
    out.inputs = m_inputs;
    return out;
}

void HydrationQueue::release(const std::vector<QString>& familyKeys)
{
    QMutexLocker lock(&m_mutex);
    for (const QString& key : familyKeys)
        m_pending.remove(key);
}

void HydrationQueue::forgetPending()
{
    QMutexLocker lock(&m_mutex);
    m_pending.clear();
}

QSet<QString> HydrationQueue::pending() const
{
    QMutexLocker lock(&m_mutex);
    return m_pending;
}
