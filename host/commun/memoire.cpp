#include "commun/memoire.hpp"

#include <cstdlib>  // defines __GLIBC__ on the C library that has malloc_trim

#if defined(_WIN32) || defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tavrin {

void rendreMemoireLibre() {
#if defined(_WIN32)
  _heapmin();
#elif defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace tavrin
