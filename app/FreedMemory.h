#pragma once
// Memory the program has freed stays with its heap, and so resident, until
// it is handed back: the C library keeps it for later allocations, and the
// pages of a big freed list lie among others still in use. After work that
// frees a lot (a fill of the list, a large change, a burst of pictures
// decoded), it is handed back to the system.
namespace FreedMemory {

// Hands the freed pages of every heap back to the system (where the C
// library can; nothing elsewhere). Takes a few milliseconds.
void giveBack();

// From now on every block of LargeBlockBytes or more (the rows of a list,
// a decoded photograph) is mapped on its own: freeing it gives its memory
// back at once, and growing it (the kept rows when coins are added) moves
// no byte. Left to itself, the C library would put such blocks among the
// others once similar ones had been freed, where they stay resident after
// they are freed and are copied to grow. Freed memory at the top of a heap
// is kept (up to KeptTopBytes) for the allocations that follow, rather than
// handed back at every free: giveBack() does that after large work.
constexpr long LargeBlockBytes = 4L * 1024 * 1024;
constexpr long KeptTopBytes = 256L * 1024 * 1024;
void mapLargeBlocksApart();

} // namespace FreedMemory
