#pragma once
// Mends an FLV file whose writing stopped part way (a full disk, a file-size limit): the file is
// cut after its last whole tag, and the duration and the file size in its metadata are written in
// place to tell what the file now holds. Players then read it to its end.

// `fd` is open for reading and writing. True when the mended file holds at least one whole
// picture.
bool mend_cut_flv(int fd);
