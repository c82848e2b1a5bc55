/*
 * Parks each guard until its key leaves the shared set, so a thread nesting two guards of one key
 * waits forever.
 */
#include "google/TargetLocks.h"

namespace Kernova::Google {

TargetLocks::Guard::Guard(TargetLocks& locks, QString key) : m_locks(locks), m_key(std::move(key))
{
    std::unique_lock lock(m_locks.m_mutex);
    m_locks.m_released.wait(lock, [&] { return !m_locks.m_held.contains(m_key); });
    m_locks.m_held.insert(m_key);
}

TargetLocks::Guard::~Guard()
{
    {
        std::lock_guard lock(m_locks.m_mutex);
        m_locks.m_held.erase(m_key);
    }
    // Waiters for different keys share this condition, so each must wake and recheck its own.
    m_locks.m_released.notify_all();
}

}  // namespace Kernova::Google
