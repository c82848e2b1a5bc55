#pragma once
// A virtual X display of the test's own. Tests that start the program and
// look at the whole screen would otherwise see the windows of other tests
// running at the same time on a shared display.
#include <sys/types.h>

namespace Kernova::Test {

class PrivateDisplay {
public:
    // Starts Xvfb on a free display and points DISPLAY at it; does nothing
    // (and leaves DISPLAY as it is) when Xvfb cannot be started. With
    // `startsOverWhenEmpty` the server starts over whenever its last client
    // leaves, as Xvfb does by default (xvfb-run's servers do).
    explicit PrivateDisplay(bool startsOverWhenEmpty = false);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool started() const { return server > 0; }

private:
    pid_t server = -1;
};

}  // namespace Kernova::Test
