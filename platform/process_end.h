#pragma once
// Clean-up of what this process made where other processes see it (the names of shared memory
// it filled, a private runtime folder). It runs at a normal exit, and also before a stop signal
// that the program passes on takes its default course, which skips the normal exit.

namespace qx::platform {

// Adds work to run once when the process ends, the latest added first.
void at_process_end(void (*work)());
// Runs the work added so far; each piece runs once even when this is called again. A piece that
// throws is traced as "PALVO::THREAD::ProcessEnd failed: ..." and the others still run.
void run_process_end_work() noexcept;

}  // namespace qx::platform
