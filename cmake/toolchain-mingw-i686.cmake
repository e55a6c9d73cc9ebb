# Cross build for 32-bit Windows with Debian's MinGW-w64 (posix-threads
# compilers). Test programs run under Wine in a virtual X server.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A configure without the toolchain stops here, before CMake has looked for
# anything: past this point it would cache what it found in its place (the
# host's binutils, no flags for the build type) and keep that for every
# later configure of the folder, so the binaries would no longer be those of
# a fresh folder.
foreach(program i686-w64-mingw32-gcc-posix i686-w64-mingw32-g++-posix i686-w64-mingw32-windres
                i686-w64-mingw32-objcopy i686-w64-mingw32-strip)
  find_program(zqk_found ${program} NO_CACHE)
  if(NOT zqk_found)
    message(FATAL_ERROR
        "${program} is not installed: the MinGW-w64 toolchain (the Debian packages "
        "g++-mingw-w64-i686 and binutils-mingw-w64-i686, which ./scripts/package and "
        "./scripts/test install) is missing. Nothing was configured; configure again once the "
        "toolchain is installed.")
  endif()
endforeach()

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
# The target's own binutils split and strip the shipped binaries; the host's
# objcopy and strip would write the build time into every PE header they
# rewrite. cmake/windows_binary.cmake refuses a cache that holds others.
set(CMAKE_OBJCOPY i686-w64-mingw32-objcopy CACHE FILEPATH "The target's objcopy")
set(CMAKE_STRIP i686-w64-mingw32-strip CACHE FILEPATH "The target's strip")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
