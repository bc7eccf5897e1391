# SPDX-License-Identifier: GPL-2.0-or-later
# Cross-builds the Windows programs with Debian's mingw-w64 compilers. The posix
# thread model is the one whose std::thread works. Test programs run through
# Wine. A consumer appends its library prefix to CMAKE_FIND_ROOT_PATH (or sets
# CMAKE_PREFIX_PATH), as scripts/build-windows does.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)
set(CMAKE_AR /usr/bin/${_triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${_triple}-ranlib CACHE FILEPATH "")

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian's wine64 has no plain "wine" without the 32-bit half.
find_program(PORTOLAN_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(PORTOLAN_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PORTOLAN_WINE})
endif()
