#pragma once
// Qt strings to the standard strings of the settings, the recording parameters and the usage
// reports. Both stop at the text's first zero unit, convert the rest whole and never split a
// character.

#include <QString>

#include <string>

// UTF-8 (the system's 8-bit encoding here, whatever the process locale).
std::string to_local8bit_string(const QString& text);

// One wchar_t per code point.
std::wstring to_wide_string(const QString& text);
