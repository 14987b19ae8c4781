#pragma once
// Names for the raw frame lines of a crash text, looked up by the reporter (a fresh process)
// with addr2line over the modules the dump's copy of the maps names.

#include <string>

#include "crash/crash_dump.h"

namespace qx::net {

// Rewrites each frame line ("ADDRESS (module): : ") at the top of text: "file (line): function"
// when line information is found, else "ADDRESS (module): : function". Lines that cannot be
// looked up, and the rest of the text, stay as they are.
std::string symbolize_stack_text(const std::string& text, const CrashDump& dump);

}  // namespace qx::net
