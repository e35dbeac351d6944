# Builds dresk for 64-bit Windows on Debian with mingw-w64 (posix threads, for std::thread and
# friends) and runs what it builds under wine, through tools/windows/wine-run.
#
#   cmake --preset windows -DDRESK_WINDOWS_PREFIX=<prefix of tools/windows/deps.sh>
#         [-DDRESK_WINDOWS_QT=<unpacked Qt for Windows>]
#
# Both may also come from the environment of the same names. The prefix holds the Windows
# libraries the core needs (libarchive, uchardet, GoogleTest); zlib is Debian's own
# (libz-mingw-w64-dev, in the compiler's root).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DRESK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DRESK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DRESK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${DRESK_MINGW_TRIPLET}-windres)

# The toolchain file is read again for every check CMake compiles (try_compile), where only the
# variables listed here are passed on; the environment is the fallback of both.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DRESK_WINDOWS_PREFIX DRESK_WINDOWS_QT)
if(NOT DRESK_WINDOWS_PREFIX AND DEFINED ENV{DRESK_WINDOWS_PREFIX})
    set(DRESK_WINDOWS_PREFIX "$ENV{DRESK_WINDOWS_PREFIX}")
endif()
if(NOT DRESK_WINDOWS_QT AND DEFINED ENV{DRESK_WINDOWS_QT})
    set(DRESK_WINDOWS_QT "$ENV{DRESK_WINDOWS_QT}")
endif()

# Headers, libraries and packages come only from the Windows roots, programs only from the host
# (moc and friends of Debian's Qt, pkg-config, wine).
set(CMAKE_FIND_ROOT_PATH /usr/${DRESK_MINGW_TRIPLET})
set(dresk_runtime_paths)
foreach(root IN ITEMS "${DRESK_WINDOWS_PREFIX}" "${DRESK_WINDOWS_QT}")
    if(root)
        list(APPEND CMAKE_FIND_ROOT_PATH "${root}")
        list(APPEND CMAKE_PREFIX_PATH "${root}")
        list(APPEND dresk_runtime_paths --path "${root}/bin")
    endif()
endforeach()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the prefix's .pc files, never the host's (pkg_check_modules(uchardet)).
if(DRESK_WINDOWS_PREFIX)
    set(ENV{PKG_CONFIG_LIBDIR} "${DRESK_WINDOWS_PREFIX}/lib/pkgconfig")
else()
    set(ENV{PKG_CONFIG_LIBDIR} "/usr/${DRESK_MINGW_TRIPLET}/lib/pkgconfig")
endif()
set(ENV{PKG_CONFIG_PATH} "")

# Checks that run what they compile, the listing of GoogleTest's tests and ctest run the Windows
# programs under wine, with the DLLs of the prefix and of the compiler on wine's search path.
# A build may name its own emulator (-DCMAKE_CROSSCOMPILING_EMULATOR=...).
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH dresk_cmake_dir)
    cmake_path(GET dresk_cmake_dir PARENT_PATH dresk_source_dir)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${dresk_source_dir}/tools/windows/wine-run
        ${dresk_runtime_paths})
endif()

# GoogleTest's tests are listed when ctest runs, not after each link: a first start of wine
# takes longer than the listing's time limit, and the build then needs no wine at all.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
