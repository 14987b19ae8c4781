#pragma once
// A recording's MP4 is written in fragments (every second a short index and its media data), so
// that a file cut by a crash, a kill or a power loss plays up to its last whole fragment. At the
// stop it becomes a plain MP4 with one index of all its samples at its end, the form every player
// and editor reads: the fragments' indexes turn into free space and their media data stays where
// it is, so that nothing is copied.

// `fd` is open for reading and writing and holds a whole fragmented MP4. True when it is now a
// plain MP4; on false (memory running out included) it is as it was (a fragmented MP4, which
// plays as well).
bool index_fragmented_mp4(int fd);

// Cuts a fragmented MP4 whose writing stopped part way (a full disk, a file-size limit) after its
// last whole fragment. True when the file then holds at least one fragment.
bool mend_cut_mp4(int fd);
