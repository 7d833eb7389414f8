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

} // namespace FreedMemory
