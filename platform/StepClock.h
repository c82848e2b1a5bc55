#pragma once
// Milliseconds of the successive steps of one long operation, gathered into
// one line for its log ("copy 12 ms, check 40 ms, …").
#include <chrono>
#include <cstdio>
#include <string>

namespace Kernova::Platform {

class StepClock {
public:
    // Ends the step that began at the last mark (or at construction).
    void mark(const char* step)
    {
        const auto now = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - m_last).count();
        m_last = now;
        char figure[32];
        std::snprintf(figure, sizeof figure, " %.0f ms", ms);
        if (!m_text.empty())
            m_text += ", ";
        m_text += step;
        m_text += figure;
    }
    const std::string& text() const { return m_text; }

private:
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
    std::string m_text;
};

}  // namespace Kernova::Platform
