#pragma once
// A thread's body run under the thread's name: whatever the body throws is caught, traced with
// the name and handed to the owner, so that no fault of a thread ends the program through
// std::terminate. Every thread the program starts runs its body this way; platform/, below this
// library, guards its threads and its C libraries' callbacks with platform/guarded_call.h, which
// traces the same line.

#include <functional>
#include <thread>

namespace qx::utils {

// Told what the body threw, on the thread itself, after the trace line. The text lives for the
// call only: handing it over takes no memory, so the owner hears of a fault also when memory has
// run out.
using ThreadFault = std::function<void(const char* what)>;

// `name` outlives the thread (a literal). Names the calling thread and runs `body`; a throw is traced as
// "PALVO::THREAD::<name> failed: <what>" and `on_fault`, when given, is called with <what>. A
// throw of `on_fault` itself is traced too. Returns whether the body ended normally.
bool run_guarded(const char* name, const std::function<void()>& body, const ThreadFault& on_fault = {});

// A new thread that runs `body` through run_guarded.
std::thread start_guarded_thread(const char* name, std::function<void()> body, ThreadFault on_fault = {});

}  // namespace qx::utils
