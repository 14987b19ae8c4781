#pragma once
// The C library's heap: how it holds large blocks, giving back what it holds free, and the size
// of the pages under a large block.

#include <cstddef>

namespace qx::platform {

// Blocks of at least `bytes` get pages of their own, which go back to the system when freed.
// Without it the allocator raises its own threshold after the first large block it frees, and
// pictures freed later stay in its arenas, where the next recording's pattern of blocks rarely
// fits them again.
void map_blocks_from(std::size_t bytes);

// Hands the free pages of every arena back to the system: an ended thread's arena keeps what
// was freed in it otherwise. False when there was nothing to give back.
bool give_back_free_heap();

// Asks for pages of 2 MB under the whole pages of a block that is written whole, picture after
// picture. The system may give them only to the stretches of 2 MB aligned on 2 MB, and only while
// it has them free: there the first writes fault once per 2 MB instead of once per 4 KB, and
// reads miss the TLB less. False when the system takes no such advice.
bool prefer_huge_pages(void* data, std::size_t bytes);

}  // namespace qx::platform
