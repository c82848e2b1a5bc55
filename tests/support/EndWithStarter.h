#pragma once

// Programs that a test or a benchmark starts end with their starter: a
// starter killed outright (a test run stopped at its time limit, a
// benchmark stopped by SIGKILL) leaves no program running on its own.

#include <csignal>

#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

namespace Kernova::Test {

// Called in the child between fork and exec; `starter` is the starting
// process's id, read before the fork. The kernel sends SIGKILL when the
// starting thread ends; a starter already gone before the request took
// effect ends the child here.
inline void endWithStarter(pid_t starter)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != starter)
        ::_exit(127);
}

}  // namespace Kernova::Test
