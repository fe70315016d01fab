# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads
# variant, whose C++ library has std::thread and std::mutex).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Executables use the compiler's runtime DLLs (libstdc++-6, libgcc_s_seh-1,
# libwinpthread-1), as Qt's DLLs do: one C++ runtime in a process.
# cmake/wine-run.sh finds them for the tests; the packages ship them.

# Qt for Windows, as scripts/build-qt-windows.sh builds it, when the caller
# names its prefix: its packages are found there, its build tools (moc, uic)
# are the build machine's own.
if(MARROWICK_QT_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH ${MARROWICK_QT_PREFIX})
    set(QT_HOST_PATH /usr)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()
# libcurl for Windows, as scripts/build-curl-windows.sh builds it: without it
# marrowick-convert is built without --fetch.
if(MARROWICK_CURL_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH ${MARROWICK_CURL_PREFIX})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MARROWICK_QT_PREFIX MARROWICK_CURL_PREFIX)

# Test executables run under Wine on the build machine.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
endif()

# Header-only packages of the build machine, offered without /usr/include.
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-host-headers CACHE PATH "")
