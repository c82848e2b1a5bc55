#pragma once

#include <optional>

// The single flight of the sidebar counts' refresh: one runs at a time, and
// a request made while one runs makes one more run after it (with cached
// statistics only when every queued request allowed them).
class CountsRefresh {
public:
    // True when the refresh may start now; false when it was queued.
    bool begin(bool preferCached)
    {
        if (!m_running) {
            m_running = true;
            return true;
        }
        m_queuedPreferCached = m_queued ? (m_queuedPreferCached && preferCached) : preferCached;
        m_queued = true;
        return false;
    }
    // The running refresh ended: the queued one's choice, when one waits.
    std::optional<bool> finish()
    {
        m_running = false;
        if (!m_queued)
            return std::nullopt;
        m_queued = false;
        return m_queuedPreferCached;
    }

private:
    bool m_running = false;
    bool m_queued = false;
    bool m_queuedPreferCached = true;
};
