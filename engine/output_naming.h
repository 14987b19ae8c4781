#pragma once
// Output file names from the local time, the wide-to-code-page conversion of the device list,
// and the disk-space probe file.

#include <ctime>
#include <memory>
#include <string>

// "Palvo录屏<year>-<month>-<day>-<hour>-<minute>-<second>.mp4" for the type "mp4", ".flv" for
// any other type. When a folder is given and the name is taken there, "-2", "-3" ... go before
// the extension, so a recording begun in the same second never overwrites an earlier one.
void make_output_file_name(std::wstring& name, const std::string& file_type,
                           const std::string& folder = std::string());
// The same for a given time.
std::wstring output_file_name_at(std::time_t when, const std::string& file_type, const std::string& folder);
// The path with "-<number>" before its extension, as above: the name a recording takes when the
// names before it are taken. Number 1 is the path itself.
std::string numbered_output_path(const std::string& path, int number);

// The text in the system code page (UTF-8 here), with its terminator.
std::unique_ptr<char[]> wide_to_ansi(const std::wstring& text);

// Creates "7F3F3062-9A48-4054-B8B7-3633A9EBCE43" in the current folder with 102,400,000 bytes
// reserved, only when it does not exist yet, and leaves it there. The result of closing it, or
// -1 when it could not be created or reserved.
int preallocate_probe_file();
