#pragma once
// A gate a test holds a worker at: the worker waits in pass() until the test
// opens it. The wait is bounded (Limits::kHeldMs), so that a test that fails
// before opening it ends instead of hanging; whoever joins the worker opens
// the gate first (the destructor opens it too).
#include "tests/support/TestLimits.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Kernova::Test {

class Gate {
public:
    Gate() = default;
    ~Gate() { open(); }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }

    // Waits until the gate is open; false when the bound passed first.
    bool pass()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(Limits::kHeldMs), [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

}  // namespace Kernova::Test
