#pragma once
// Creates the event of that name, or opens the existing one. An existing event keeps its reset
// mode and state: the mode given here only applies to the caller that creates it.
// Returns null only when the event can neither be created nor opened.

#include <string>

#include "platform/named_event.h"

using EventHandle = qx::platform::EventHandle;

EventHandle create_named_event(const std::wstring& name, bool manual_reset);
EventHandle create_named_event(const std::string& name, bool manual_reset);
