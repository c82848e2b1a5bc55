/*
 * Turns the outcome of single transfers into one online/offline flag and decides from it which
 * families may be tried and what a failure says. An unbroken run of unanswered transfers sets the
 * flag, and one answer clears it together with the per-family memory. Shared state is guarded by
 * m_mutex, while listeners have a lock of their own. State changes are made under the first lock,
 * which is released before listeners are called, so a listener may ask isOffline() without
 * deadlocking.
 */
#include "google/OfflineState.h"

#include "platform/Logger.h"

namespace Kernova::Google {

QString OfflineState::key(const QString& family) { return family.trimmed().toLower(); }

QString OfflineState::offlineNotice()
{
    return QStringLiteral("You appear to be offline: Google Fonts downloads are paused until the network is back");
}

void OfflineState::noteNoAnswer()
{
    QMutexLocker lock(&m_mutex);
    ++m_run;
    // The sixth miss in a row flips the state; a seventh only counts, so listeners hear of the
    // change once.
    if (!m_offline && m_run >= kOfflineRun) {
        m_offline = true;
        m_noticeGiven = false;
        lock.unlock();
        logWarn("Google Fonts: no answer from the network for " + std::to_string(kOfflineRun)
                + " transfers in a row; downloads of families that failed are paused until the network is back.");
        tellListeners(true);
    }
}

void OfflineState::noteAnswer()
{
    QMutexLocker lock(&m_mutex);
    // Zeroed even while online: five misses, an answer and five more misses do not add up to
    // offline.
    m_run = 0;
    if (!m_offline)
        return;
    m_offline = false;
    m_noticeGiven = false;
    m_failedFamilies.clear();
    m_retried.clear();
    lock.unlock();
    logInfo("Google Fonts: the network answers again; downloads resume.");
    tellListeners(false);
}

void OfflineState::noteFamilyFailed(const QString& family)
{
    if (family.trimmed().isEmpty())
        return;
    QMutexLocker lock(&m_mutex);
    m_failedFamilies.insert(key(family));
}

bool OfflineState::isOffline() const
{
    QMutexLocker lock(&m_mutex);
    return m_offline;
}

bool OfflineState::mayAttempt(const QString& family) const
{
    QMutexLocker lock(&m_mutex);
    return !m_offline || !m_failedFamilies.contains(key(family));
}

void OfflineState::forgetFamily(const QString& family)
{
    QMutexLocker lock(&m_mutex);
    m_failedFamilies.remove(key(family));
    m_retried.insert(key(family));
}

void OfflineState::reset()
{
    QMutexLocker lock(&m_mutex);
    // Kept because the flag is cleared before listeners are told, and they are told only of a real
    // change.
    const bool wasOffline = m_offline;
    m_run = 0;
    m_offline = false;
    m_noticeGiven = false;
    m_failedFamilies.clear();
    m_retried.clear();
    lock.unlock();
    if (wasOffline)
        tellListeners(false);
}

int OfflineState::addListener(Listener listener)
{
    QMutexLocker lock(&m_listenerMutex);
    const int id = m_nextListener++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void OfflineState::removeListener(int id)
{
    QMutexLocker lock(&m_listenerMutex);
    m_listeners.erase(id);
}

// Listeners run under their own lock, so a listener being removed is never
// running at the same time; they must not call back into this state's
// listener functions.
void OfflineState::tellListeners(bool offline)
{
    QMutexLocker lock(&m_listenerMutex);
    for (const auto& [id, listener] : m_listeners)
        listener(offline);
}

QString OfflineState::failureNotice(const QString& family)
{
    const QString failed = QStringLiteral("Failed to download ") + family;
    QMutexLocker lock(&m_mutex);
    // remove() uses up the retry mark: this failure is named even while offline, and the family's
    // next one follows the offline rule again.
    if (m_retried.remove(key(family)))
        return failed;
    if (!m_offline)
        return failed;
    if (m_noticeGiven)
        return {};
    m_noticeGiven = true;
    return offlineNotice();
}

OfflineState& offlineState()
{
    static OfflineState state;
    return state;
}

}  // namespace Kernova::Google
