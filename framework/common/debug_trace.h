#pragma once
// The always-on diagnostic line. Callers carry their own tag ("PALVO::Encoder::...") and line end;
// nothing is added. A line is cut at 1023 bytes.

#include <string>

#define PALVO_PRINTF_FORMAT(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))

void debug_trace(const char* format, ...) PALVO_PRINTF_FORMAT(1, 2);

// What the exception being handled says, for a trace line. Only inside a catch block.
std::string current_exception_text();
