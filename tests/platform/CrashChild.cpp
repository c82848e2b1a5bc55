// Helper for the crash-report tests: installs the crash reporter and fails in
// the way the first argument names. Its report goes to crash.log in its state folder.
#include "platform/CrashReporter.h"

#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

volatile int* g_null = nullptr;

[[gnu::noinline]] int deepWrite(int depth)
{
    volatile char frame[32];
    frame[0] = static_cast<char>(depth);
    if (depth == 0) {
        *g_null = 1;
        return 0;
    }
    const int below = deepWrite(depth - 1);
    return below + frame[0];
}

}  // namespace

int main(int argc, char** argv)
{
    CrashReporter::install();
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "segv") == 0)
        ::raise(SIGSEGV);
    if (std::strcmp(mode, "null-write-thread") == 0) {
        std::thread t([] { *g_null = 7; });
        t.join();
    }
    if (std::strcmp(mode, "deep") == 0)
        return deepWrite(100);
    if (std::strcmp(mode, "overflow-thread") == 0) {
        std::thread t([] {
            CrashReporter::installThreadStack();
            deepWrite(1 << 30);  // runs off the end of the thread's stack
        });
        t.join();
    }
    if (std::strcmp(mode, "throw") == 0)
        throw std::runtime_error("nobody catches this");
    if (std::strcmp(mode, "abort") == 0)
        std::abort();
    return 0;
}
