#pragma once
// Memory the program has freed stays with its heap, and so resident, until
// it is handed back: the C library keeps it for later allocations, and the
// pages of a big freed list lie among others still in use. After work that
// frees a lot (a fill of the list, a large change, a burst of pictures
// decoded), it is handed back to the system.
//
// Handing back walks every free block of every heap: tens of milliseconds
// after a list of 100,000 rows. So it never runs on the caller's thread: a
// thread of its own does it, and the caller only asks. What is asked while
// a hold lives (the list holds from a fill until it has painted the rows it
// got) waits for the hold's end, so the paint after a fill never shares the
// heaps with the give-back that fill asked for.
//
// The allocator policy (mapLargeBlocksApart) is switched on before main()
// in every program that links the core: the program, the benchmark and
// every test run with the same heaps.
#include <cstddef>
#include <cstdint>
#include <thread>

namespace FreedMemory {

// Asks for the freed pages of every heap to be handed back to the system
// (where the C library can; nothing elsewhere). Returns at once; asks made
// before the hand-back began are served by it.
void giveBack();

// A hold: give-backs asked for while one lives wait until every hold is
// released. Each hold() is ended by one release().
void hold();
void release();

// What the give-backs did so far, for the tests and the benchmark.
struct Stats {
    std::uint64_t asked = 0;    // calls of giveBack()
    std::uint64_t done = 0;     // hand-backs finished
    bool pending = false;       // asked for and not yet begun
    bool running = false;       // a hand-back is under way
    int holds = 0;              // holds living now
    std::thread::id lastThread; // the thread the last hand-back ran on
    // The longest the GUI thread spent in giveBack(), hold() or release(),
    // in nanoseconds: the whole pause a give-back costs it.
    std::int64_t longestCallNs = 0;
};
Stats stats();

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
// Whether mapLargeBlocksApart() has been applied (it is, before main()).
bool largeBlocksMappedApart();

// Makes the pages wholly inside [begin, begin + bytes), memory of the
// caller's about to be written, resident at once: one call instead of a
// fault at the first write of each page (a list of 100,000 rows writes
// some ten thousand pages; in a virtual machine each fault is dear). The
// bytes are left as they are. Where the system cannot, the pages come at
// their first writes, as always. Returns whether it was done.
bool populate(void *begin, std::size_t bytes);

} // namespace FreedMemory
