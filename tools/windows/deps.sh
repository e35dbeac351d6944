#!/usr/bin/env bash
# Builds the Windows libraries the core of dresk needs into PREFIX, with the toolchain of
# cmake/toolchains/mingw-w64-x86_64.cmake, from Debian's own sources: libarchive (reading zlib's
# deflate only, from Debian's libz-mingw-w64-dev), uchardet, and GoogleTest with GoogleMock (the
# sources the googletest package puts in /usr/src/googletest).
#
#   tools/windows/deps.sh PREFIX
#
# The prefix is packed as deps-<key>.tar.xz in DRESK_WINDOWS_CACHE (default
# ~/.cache/dresk/windows), the key being the sum of this script and of the files of the project
# it builds with; a later run with the same key unpacks the pack instead of building. DRESK_JOBS
# (default 2) is how many compilers run at once, at a lower priority (nice).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tools/windows/common.sh
. "$here/common.sh"

if [ $# -ne 1 ]; then
    sed -n '7p' "$0" | sed 's/^# *//' >&2
    exit 2
fi
prefix=$(realpath -m "$1")

key=$(windows_key "$here/deps.sh" "$here/common.sh" "$windows_toolchain" "$here/wine-run")
pack=$windows_cache/deps-$key.tar.xz
if [ "$(cat "$prefix/.dresk-key" 2>/dev/null)" = "$key" ]; then
    echo "dresk: $prefix is up to date (deps-$key)"
    exit 0
fi
if windows_unpack "$pack" "$prefix" "$key"; then
    exit 0
fi

windows_install g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
    wine wine64 libz-mingw-w64-dev googletest dpkg-dev cmake ninja-build pkg-config xz-utils
windows_enable_sources

work=$windows_cache/work-deps-$key
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix"
cd "$work"

# Configures, builds and installs one CMake project into the prefix.
build() { # build NAME SOURCE_DIR [CMAKE_ARGUMENTS...]
    local name=$1 source=$2
    shift 2
    echo "dresk: building $name for Windows"
    "${windows_nice[@]}" cmake -G Ninja -S "$source" -B "$work/build-$name" \
        -DCMAKE_TOOLCHAIN_FILE="$windows_toolchain" -DDRESK_WINDOWS_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
    "${windows_nice[@]}" cmake --build "$work/build-$name" -j "$windows_jobs"
    cmake --install "$work/build-$name"
}

# libarchive: the formats it reads itself, with deflate from zlib; nothing else of Debian's
# compression libraries has a Windows build, and the program reads no more than that. Its
# checks run a few programs, hence an emulator (CMake 3.25 stops in one of them without).
libarchive=$(windows_source libarchive)
build libarchive "$libarchive" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$here/wine-run" \
    -DENABLE_ZLIB=ON -DENABLE_BZip2=OFF -DENABLE_LZMA=OFF -DENABLE_LZ4=OFF -DENABLE_LZO=OFF \
    -DENABLE_ZSTD=OFF -DENABLE_LIBB2=OFF -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF \
    -DENABLE_NETTLE=OFF -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF -DENABLE_PCREPOSIX=OFF \
    -DENABLE_ICONV=OFF -DENABLE_ACL=OFF -DENABLE_XATTR=OFF -DENABLE_TAR=OFF -DENABLE_CPIO=OFF \
    -DENABLE_CAT=OFF -DENABLE_TEST=OFF -DENABLE_WERROR=OFF
# Only the DLL is wanted; its static twin would be picked by nothing and packed for nothing.
rm -f "$prefix/lib/libarchive_static.a"

uchardet=$(windows_source uchardet)
build uchardet "$uchardet" \
    -DBUILD_SHARED_LIBS=ON -DBUILD_STATIC=OFF -DBUILD_BINARY=OFF

# GoogleTest statically: the tests are then whole .exe files, with no DLL of it to find.
build googletest /usr/src/googletest -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON

find "$prefix/bin" -name '*.dll' -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
windows_relocate_pkgconfig "$prefix"
windows_pack "$prefix" "$pack" "$key"
rm -rf "$work"
echo "dresk: built $prefix and packed it as $pack ($(du -h "$pack" | cut -f1))"
