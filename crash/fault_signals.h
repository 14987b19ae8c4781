#pragma once
// The signals the crash handler takes, and how their actions are set once the handler may have
// locked them against the rest of the process.

#include <signal.h>

namespace qx::net {

inline constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};
inline constexpr int kFaultSignalCount = sizeof kFaultSignals / sizeof kFaultSignals[0];

bool is_fault_signal(int signal);

// sigaction for the crash handler itself, which the lock never stops. Usable in a signal handler
// once it has been called outside one.
int set_fault_action(int signal, const struct sigaction* action, struct sigaction* previous);

// From now on, sigaction and signal calls anywhere in the process that would change a fault
// signal's action change nothing (and say they succeeded). Not in sanitizer builds, whose
// runtime owns those functions.
void lock_fault_actions();

}  // namespace qx::net
