#pragma once
// The always-on diagnostic line. Callers carry their own tag ("PALVO::Encoder::...") and line end;
// nothing is added. A line is cut at 1023 bytes.

#include "platform/guarded_call.h"

#define PALVO_PRINTF_FORMAT(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))

void debug_trace(const char* format, ...) PALVO_PRINTF_FORMAT(1, 2);

// What the exception being handled says, for a trace line; taking it cannot fail. Only inside a
// catch block.
using qx::platform::current_exception_text;
