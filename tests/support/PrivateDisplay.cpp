/*
 * Forks an Xvfb child, lets it choose a display number, reads that number back through a pipe and
 * exports it as DISPLAY, which programs started later inherit. The constructor blocks until the
 * number arrives or the wait runs out; the destructor ends and reaps the server only if one was
 * recorded.
 */
#include "tests/support/PrivateDisplay.h"

#include "tests/support/TestLimits.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace Kernova::Test {

PrivateDisplay::PrivateDisplay(bool startsOverWhenEmpty)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    if (child == 0) {
        ::close(fds[0]);
        // The pipe is made without close-on-exec, so Xvfb inherits this descriptor under the same
        // number.
        const std::string fd = std::to_string(fds[1]);
        // -noreset: the server stays as it is when its last client leaves,
        // instead of starting over while the test's next client connects.
        if (startsOverWhenEmpty)
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
        else
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // The server writes its display number once it accepts clients.
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    // The limit counts anew for each byte. A failed exec closes the last write end, so read()
    // returns 0 and the loop ends at once.
    while (::poll(&ready, 1, Limits::kToolMs) > 0) {
        char c = 0;
        const ssize_t n = ::read(fds[0], &c, 1);
        if (n <= 0 || c == '\n')
            break;
        number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
        std::fprintf(stderr, "PrivateDisplay: Xvfb did not start; keeping DISPLAY as it is\n");
        ::kill(child, SIGTERM);
        ::waitpid(child, nullptr, 0);
        // server stays -1, so the destructor signals nobody.
        return;
    }
    server = child;
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
}

PrivateDisplay::~PrivateDisplay()
{
    if (server <= 0)
        return;
    ::kill(server, SIGTERM);
    while (::waitpid(server, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace Kernova::Test
