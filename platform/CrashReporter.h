#pragma once

#include <cstdint>
#include <string>

// Reports fatal faults of any thread to crash.log: a signal handler running on
// an alternate stack writes the report with async-signal-safe calls only, then
// lets the process end with the original signal.
//
// Faults are named with the exception codes the report format uses: a
// segmentation fault is an access violation (0xc0000005), an uncaught C++
// exception 0xe06d7363, an abort 0xc0000409, and so on.
namespace CrashReporter {

// Computes the report path once and installs the handlers (idempotent). The
// alternate stack is set up for the calling thread.
void install();

// Gives the calling thread an alternate signal stack of its own, so that a
// stack overflow on that thread is still reported. Idempotent per thread.
void installThreadStack();

// crash.log beside the executable when it can be opened for appending, else
// in the per-user data folder, else "crash.log" in the current folder.
// Computed on the first call.
std::string crashLogPath();

// The name written after an exception code.
const char* exceptionCodeName(uint32_t code);

// The exception code reported for a fatal signal and its si_code; an abort
// counts as an uncaught C++ exception when `uncaughtException` is set.
uint32_t exceptionCodeForSignal(int signal, int siCode, bool uncaughtException);

}  // namespace CrashReporter
