#pragma once

namespace Kernova::Platform {

// How much a thread yields to the rest of the program. Linux's default
// scheduler ignores thread priorities (and so do Qt's), so a lower priority
// is a higher nice value of the calling thread alone.
enum class ThreadPriority {
    Normal,       // nice 0
    BelowNormal,  // nice +5
    Lowest,       // nice +10
};

// Sets the calling thread's nice value for `priority`. Raising a lowered
// thread back may be refused without the right to do so; false then, and
// whenever the system refuses.
bool setCurrentThreadPriority(ThreadPriority priority);

// The calling thread's nice value (0 when it cannot be read).
int currentThreadNice();

// Sets the calling thread's nice value directly (a pool thread giving its
// old value back when a task ends). False when the system refuses.
bool setCurrentThreadNice(int nice);

}  // namespace Kernova::Platform
