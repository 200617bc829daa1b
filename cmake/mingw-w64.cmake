# Cross-compilation for 64-bit Windows with Debian's MinGW-w64 (the -posix variant: std::thread),
# against the libraries that scripts/windows builds into its prefix.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(hote x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${hote}-gcc-posix)
set(CMAKE_CXX_COMPILER ${hote}-g++-posix)
set(CMAKE_RC_COMPILER ${hote}-windres)

if(NOT TAVRIN_PREFIXE_WINDOWS)
  if(DEFINED ENV{TAVRIN_PREFIXE_WINDOWS})
    set(TAVRIN_PREFIXE_WINDOWS $ENV{TAVRIN_PREFIXE_WINDOWS})
  else()
    get_filename_component(TAVRIN_PREFIXE_WINDOWS ${CMAKE_CURRENT_LIST_DIR}/../build/windows-prefixe ABSOLUTE)
  endif()
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${hote} ${TAVRIN_PREFIXE_WINDOWS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# pkg-config sees the prefix alone, and answers with the flags of static linking.
set(ENV{PKG_CONFIG_LIBDIR} ${TAVRIN_PREFIXE_WINDOWS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_ARGN --static)
set(OPENSSL_USE_STATIC_LIBS TRUE)
