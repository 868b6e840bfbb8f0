# Cross-building for Windows x86-64 with Debian's mingw-w64 (posix threads)
# against a static Qt. Pass the Qt prefix as CMAKE_PREFIX_PATH.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Look for libraries and headers only in the Qt prefix and the mingw sysroot;
# programs (moc, uic, rcc) are the host's own, built with that Qt.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's own runtime linked in, so that the executables need only
# Windows' own DLLs; no link time in the header, so that a build can be
# reproduced byte for byte.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")

# ctest runs the tests through wine.
find_program(ORVANEL_WINE wine)
if(ORVANEL_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVANEL_WINE})
endif()
