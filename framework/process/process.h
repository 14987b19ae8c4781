#pragma once
// Starting other programs and looking at processes. Programs get an argument vector, never a
// command line for a shell or one that is split again. Every child is reaped: a child that
// outlives the wait is reaped by a small thread when it ends.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace qx::utils {

// Starts app with args (the arguments behind the program name). app is tried as given (a name
// without "/" relative to the current folder) and then searched in PATH; an empty app makes
// args[0] the program, searched in PATH. hide sends the standard streams to /dev/null and
// leaves the child none of our other descriptors, close-on-exec or not.
// in_job with kill_on_job_close ends the child when the starting thread ends (the job's close).
// Waits up to wait_ms for the child to end (0: no wait, negative: no limit).
// 0 when it started, else the negated errno of the last attempt (-2 for a missing program).
int run_process(const std::string& app, const std::vector<std::string>& args, int wait_ms, bool in_job, bool hide,
                bool kill_on_job_close);
// Starts app as run_process does (hidden, not in a job, no wait) and, once it has ended, calls
// on_end with its wait status on a thread of its own. 0 when it started (on_end then runs once),
// else the negated errno of the last attempt. What on_end throws is traced ("PALVO::THREAD::
// ChildReaper failed: ...") and goes no further.
int run_process_watched(const std::string& app, const std::vector<std::string>& args,
                        std::function<void(int status)> on_end);
int run_process_w(const std::wstring& app, const std::vector<std::wstring>& args, int wait_ms);
// No elevation service exists here: -EPERM, nothing is started.
int run_elevated(const std::string& file, const std::vector<std::string>& args, int wait_ms);

// The parent's program file name (its executable's name, else its command name); "unknow"
// when it cannot be read.
std::string parent_process_name();
// The parent's executable file name; "unknow" when it cannot be read.
std::string parent_process_image_name();
// The process's arguments joined by blanks; "" when they cannot be read.
std::wstring read_process_command_line(pid_t pid);
// Ends (SIGKILL) the processes of our own uid, never this one, whose executable has the file
// name of exe_path (letter case ignored). Nothing when exe_path is this program. A process whose
// command line holds a non-empty marker stops the walk: it and all later ones keep running.
// Always 0.
int kill_processes_by_name(const std::string& exe_path, const wchar_t* marker);

}  // namespace qx::utils
