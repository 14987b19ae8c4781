#pragma once
// Small text helpers: splitting, replacing, file-name cleaning, short time and duration texts,
// the numbers behind video identifiers, and a file's creation date as text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qx::utils {

// Appends the pieces of `text` between runs of `delimiters` characters to `out` (kept in front);
// runs give no empty pieces. Returns the number of pieces appended.
size_t split(const std::string& text, std::vector<std::string>& out, const std::string& delimiters);
// Replaces every occurrence of `from` (never inside an inserted `to`); an empty `from` replaces
// nothing. Returns the number of replacements.
size_t replace_all(std::string& text, const std::string& from, const std::string& to);
// \ / : * ? " < > | become "-", control characters 0-31 are removed.
void remove_illegal_filename_chars(std::string& text);

// "%u:%02u" of whole minutes (not limited to 59) and seconds.
std::string format_minutes_seconds(unsigned seconds);
// "h:m:s" or "m:s" in whole numbers, or a decimal number of seconds ("12.7" gives 12); anything
// else, a plain whole number included, gives 0.
unsigned parse_duration(const std::string& text);
// Local time as "YYYY-MM-DD hh:mm", or "0000-00-00 00:00:00" when it cannot be converted.
std::string format_local_time(int64_t time);

// The host of the maker's video pages; a page address holds it followed by "/v_show/id_X".
extern const char kVideoPageHost[];
// The video number in a video-page address, or 0.
int64_t video_id_from_url(const std::string& url);
// 0 for "", the decoded number of an "X..." identifier, else the identifier's elf_hash.
int64_t video_id_number(const std::string& id);

// The file's creation time (its modification time where the file system keeps no creation
// time) in local time as "Y-M-D" or "Y-M-D h:m", without leading zeros. False when the file is
// not found or its time cannot be converted; `path` is a plain path, never a pattern.
bool file_creation_date_text(std::string& out, bool date_only, const std::string& path);

}  // namespace qx::utils
