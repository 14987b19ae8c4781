#pragma once
// Destination of the always-on diagnostic lines (what a Windows build sends to the debugger).
// Lines go to stderr when PALVO_TRACE is set, appended to the file named by PALVO_TRACE_FILE when
// that is set, and to a hook that tests install to capture them. Safe from any thread.

#include <functional>
#include <string_view>

namespace qx::platform {

using TraceHook = std::function<void(std::string_view line)>;

// Writes one piece of text as it stands (no line end is added). Never throws.
void trace_write(std::string_view text) noexcept;

// Reads PALVO_TRACE and PALVO_TRACE_FILE again (they are read on first use otherwise).
void reload_trace_settings();

// Installs a hook that sees every text written; an empty hook removes it. Returns the previous one.
TraceHook set_trace_hook(TraceHook hook);

}  // namespace qx::platform
