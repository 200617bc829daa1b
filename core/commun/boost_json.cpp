// Boost.JSON compiled into the core itself, so that the native and the WebAssembly builds use the
// same header-only library and the core links with nothing else.
#include <boost/json/src.hpp>
