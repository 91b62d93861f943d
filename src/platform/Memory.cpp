// glibc's malloc_trim over every arena; nothing to do elsewhere.
#include "platform/Memory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

void ReturnFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}
