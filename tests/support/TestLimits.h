#pragma once
// How long the tests that start the program wait, in one place. The figures
// are sized for a loaded machine with two cores, where the program can take
// a minute to show its window; a quiet machine never comes near them, since
// every wait ends as soon as what it waits for has happened.
//
// Long work is judged by its progress, not by its total: a wait on the
// program's log fails once the log has been silent for kSilenceMs, however
// long the work has run before.

namespace Kernova::Test::Limits {

// The program's log stays silent this long: it has stopped making progress.
inline constexpr int kSilenceMs = 120'000;

// No wait on a running program lasts longer than this, even while it keeps
// logging (a loop that logs forever is no progress either).
inline constexpr int kWorkMs = 600'000;

// One answer the program owes without logging anything on the way (a window
// shown, a control ready to be clicked, an answer to a harness command).
inline constexpr int kAnswerMs = 90'000;

// From the request to quit to the end of the process.
inline constexpr int kQuitMs = 90'000;

// A short helper program the test runs (xdotool, a screen grab).
inline constexpr int kToolMs = 60'000;

// The screen or a control stops changing (animations, specimens drawn).
inline constexpr int kSettleMs = 30'000;

// A worker the test holds at a gate (tests/support/Gate.h) waits no longer
// than this for the test to let it go on.
inline constexpr int kHeldMs = 120'000;

}  // namespace Kernova::Test::Limits
