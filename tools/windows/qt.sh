#!/usr/bin/env bash
# Cross-builds Qt 6.4.2's qtbase for 64-bit Windows into PREFIX, with the toolchain of
# cmake/toolchains/mingw-w64-x86_64.cmake, from Debian's own source package (qt6-base): Core,
# Gui, Widgets, Concurrent and Test, the windows platform plugin and the windowsvista style;
# no OpenGL, network, SQL, D-Bus, printing or XML. moc, rcc and uic are Debian's (qt6-base-dev,
# qt6-base-dev-tools), of the same version.
#
#   tools/windows/qt.sh [--configure-only] PREFIX
#
# This takes some 40 to 50 minutes of two cores. Like tools/windows/deps.sh it packs the prefix
# as qt-<key>.tar.xz in DRESK_WINDOWS_CACHE (default ~/.cache/dresk/windows), keyed by the sum
# of this script, its patches and the toolchain, and unpacks that pack on a later run instead.
# --configure-only fetches and prepares the source and configures it, and stops there (the
# folder it worked in is kept and named). DRESK_JOBS (default 2) compilers run at once, at a
# lower priority (nice).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tools/windows/common.sh
. "$here/common.sh"

configure_only=0
if [ "${1:-}" = --configure-only ]; then
    configure_only=1
    shift
fi
if [ $# -ne 1 ]; then
    sed -n '8p' "$0" | sed 's/^# *//' >&2
    exit 2
fi
prefix=$(realpath -m "$1")

patches=("$here"/patches/qt/*.patch)
key=$(windows_key "$here/qt.sh" "$here/common.sh" "$windows_toolchain" "${patches[@]}")
pack=$windows_cache/qt-$key.tar.xz
if [ $configure_only -eq 0 ]; then
    if [ "$(cat "$prefix/.dresk-key" 2>/dev/null)" = "$key" ]; then
        echo "dresk: $prefix is up to date (qt-$key)"
        exit 0
    fi
    if windows_unpack "$pack" "$prefix" "$key"; then
        exit 0
    fi
fi

windows_install g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
    libz-mingw-w64-dev libwine-dev qt6-base-dev qt6-base-dev-tools dpkg-dev cmake ninja-build \
    xz-utils patch
windows_enable_sources

work=$windows_cache/work-qt-$key
rm -rf "$work"
mkdir -p "$work"
cd "$work"
source=$(windows_source qt6-base)

# Debian's tarball leaves out src/3rdparty/wintab, the headers of the tablet interface that the
# windows platform plugin is built with; wine's (LGPL, from libwine-dev) declare the same.
mkdir -p "$source/src/3rdparty/wintab"
cp /usr/include/wine/wine/windows/wintab.h /usr/include/wine/wine/windows/pktdef.h \
    "$source/src/3rdparty/wintab/"
for p in "${patches[@]}"; do
    echo "dresk: applying $(basename "$p")"
    patch -d "$source" -p1 --forward --batch <"$p"
done

echo "dresk: configuring qtbase for Windows"
cmake -G Ninja -S "$source" -B "$work/build" \
    -DCMAKE_TOOLCHAIN_FILE="$windows_toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_opengl=OFF -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF -DFEATURE_testlib=ON
if [ $configure_only -eq 1 ]; then
    echo "dresk: configured in $work/build; not built (--configure-only)"
    exit 0
fi

"${windows_nice[@]}" cmake --build "$work/build" -j "$windows_jobs"
rm -rf "$prefix"
cmake --install "$work/build"
find "$prefix" -name '*.dll' -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
windows_relocate_pkgconfig "$prefix" --lenient
windows_pack "$prefix" "$pack" "$key"
rm -rf "$work"
echo "dresk: built $prefix and packed it as $pack ($(du -h "$pack" | cut -f1))"
