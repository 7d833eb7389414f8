#include "app/FreedMemory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace FreedMemory {

void giveBack()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void mapLargeBlocksApart()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, int(LargeBlockBytes));
    mallopt(M_TRIM_THRESHOLD, int(KeptTopBytes));
#endif
}

} // namespace FreedMemory
