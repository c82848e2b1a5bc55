#pragma once

#include <cstdint>
#include <string>

// Reports fatal faults of any thread to crash.log: a signal handler running on
// an alternate stack writes the report with async-signal-safe calls only, then
// lets the process end with the original signal.
//
// A fault is named by its signal (SIGSEGV, SIGFPE, ...) and a short
// description of what the signal and its si_code mean.
namespace CrashReporter {

// Computes the report path once and installs the handlers (idempotent). The
// alternate stack is set up for the calling thread.
void install();

// Gives the calling thread an alternate signal stack of its own, so that a
// stack overflow on that thread is still reported. Idempotent per thread.
void installThreadStack();

// crash.log in the per-user state folder when it can be opened for appending, else
// in the per-user data folder, else "crash.log" in the current folder.
// Computed on the first call.
std::string crashLogPath();

// "SIGSEGV", "SIGFPE", ... for the fatal signals the reporter handles.
const char* signalName(int signal);

// What a fatal signal with that si_code means, in a few words; an abort is
// reported as an uncaught C++ exception when `uncaughtException` is set.
const char* faultDescription(int signal, int siCode, bool uncaughtException);

}  // namespace CrashReporter
