#pragma once

// Freed memory handed back to the system. The C library keeps what the
// program frees for its next allocations: specimen pictures that leave
// their cache, rows replaced by a new load. After a session of scrolling and
// searching that kept memory amounts to tens of megabytes the program no
// longer uses.

#include <QObject>
#include <QTimer>
#include <functional>

namespace Kernova::Platform {

// Large blocks (pictures, sheets of glyphs) are mapped on their own from
// the system and go back to it as soon as they are freed, instead of
// staying in the heap. Called once at start, before the first such block.
void returnLargeBlocksWhenFreed();

// Gives freed memory back to the system once the work that freed it has
// settled: each request restarts a quiet period, and when it ends without a
// new request the heap is trimmed, once. Requests come from any thread; the
// trim runs on the thread the object lives on.
class FreedMemoryTrim : public QObject {
    Q_OBJECT
public:
    static constexpr int kQuietMs = 750;

    // The process-wide one, on the thread that first asks for it (the GUI
    // thread at start).
    static FreedMemoryTrim& instance();

    // `trim` replaces the C library's trim (tests).
    explicit FreedMemoryTrim(std::function<void()> trim = {}, int quietMs = kQuietMs, QObject* parent = nullptr);

    // Safe from any thread.
    void requestSoon();

    int trims() const { return m_trims; }
    // Whether a trim waits for the end of a quiet period.
    bool trimPending() const { return m_quiet.isActive(); }

private:
    void restartQuietPeriod();

    std::function<void()> m_trim;
    QTimer m_quiet;
    int m_trims = 0;
};

}  // namespace Kernova::Platform
