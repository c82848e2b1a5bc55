#include "platform/ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace Kernova::Platform {

namespace {

// With PRIO_PROCESS and a thread id, setpriority acts on that thread only.
id_t currentThreadId()
{
    return static_cast<id_t>(::gettid());
}

int niceFor(ThreadPriority priority)
{
    switch (priority) {
    case ThreadPriority::BelowNormal:
        return 5;
    case ThreadPriority::Lowest:
        return 10;
    case ThreadPriority::Normal:
        break;
    }
    return 0;
}

}  // namespace

bool setCurrentThreadNice(int nice)
{
    return ::setpriority(PRIO_PROCESS, currentThreadId(), nice) == 0;
}

bool setCurrentThreadPriority(ThreadPriority priority)
{
    // A thread already nicer than asked (a niced program) stays as it is:
    // lowering its nice value needs a right an ordinary user lacks.
    const int wanted = niceFor(priority);
    if (wanted > 0 && currentThreadNice() >= wanted)
        return true;
    return setCurrentThreadNice(wanted);
}

int currentThreadNice()
{
    errno = 0;
    const int value = ::getpriority(PRIO_PROCESS, currentThreadId());
    return (value == -1 && errno != 0) ? 0 : value;
}

}  // namespace Kernova::Platform
