#pragma once

#include <QString>

#include <condition_variable>
#include <mutex>
#include <set>

namespace Kernova::Google {

// One lock per target name (a cache file name): two resolutions of the same
// file wait for each other, different files proceed in parallel. The
// second one then finds the first one's file in the cache.
class TargetLocks {
public:
    class Guard {
    public:
        Guard(TargetLocks& locks, QString key);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        TargetLocks& m_locks;
        QString m_key;
    };

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    std::set<QString> m_held;
};

}  // namespace Kernova::Google
