#include "framework/common/named_event.h"

#include "platform/utf8.h"

EventHandle create_named_event(const std::string& name, bool manual_reset) {
  return qx::platform::create_or_open_event(name, manual_reset);
}

EventHandle create_named_event(const std::wstring& name, bool manual_reset) {
  std::string narrow;
  for (wchar_t c : name) qx::platform::append_utf8(narrow, static_cast<char32_t>(c));
  return create_named_event(narrow, manual_reset);
}
