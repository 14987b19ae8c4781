#pragma once
// Replies of web-API requests kept on disk, one file per URL, in the "cache" folder of the
// per-user data folder. A file is named by a hash of its URL (never the URL itself, which can
// carry tokens), created 0600 in a 0700 folder and replaced atomically. A reply is fresh on the
// local calendar day its file was last written. One process-wide lock guards every operation.

#include <string>

// The cache folder, with no trailing "/".
std::string ResponseCacheFolder();
// The path of `url`'s file (no lock, no file access): always one name directly in the folder.
std::string ResponseCachePath(const std::string& url);
// That path when the file exists, else "".
std::string ExistingCachePath(const std::string& url, bool take_lock);
// True when the file is missing or unreadable, or was last written on another local day than today.
bool IsCacheStale(const std::string& path);
// A fresh reply of `url` into `body` (an empty file is a hit with an empty body).
bool ReadResponseCache(const std::string& url, std::string& body);
// Stores `body` for `url`, replacing the old file in one step.
bool WriteResponseCache(const std::string& url, const std::string& body);
void RemoveResponseCache(const std::string& url);
// Deletes every file in the folder.
void ClearResponseCache();
