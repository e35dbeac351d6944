#!/usr/bin/env bash
# Builds the Debian package from the build directory with cpack and checks its control fields
# and its contents.
#
#   check-deb.sh CPACK BUILD_DIR VERSION EXPECT_HELP(0|1) SOURCE_DIR HELP_PATHS HELPER_PATH
# HELP_PATHS is the test program that prints the paths of dresk_paths.h, HELPER_PATH the one
# that prints which archive helper a program beside it runs.
# Answers 77 (skipped) when the machine lacks the Debian tools that make a package.
set -euo pipefail

cpack=$1 build=$2 version=$3 expect_help=$4 source=$5 help_paths=$6 helper_path=$7

for tool in dpkg-deb dpkg-shlibdeps dpkg; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed (packages dpkg, dpkg-dev)"
        exit 77
    fi
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log" >&2
    echo "FAIL: cpack -G DEB failed" >&2
    exit 1
fi
debs=("$tmp"/out/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    ls -l "$tmp/out" >&2
    echo "FAIL: cpack did not make exactly one .deb" >&2
    exit 1
fi
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "dresk_${version}_${arch}.deb" ] ||
    fail "package file is named $(basename "$deb"), not dresk_${version}_${arch}.deb"

# ---- Control fields --------------------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = dresk ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)', not $arch"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
    fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
description=$(field Description)
[ "$(printf '%s\n' "$description" | wc -l)" -ge 2 ] || fail "Description has no long text"
[ -n "$(printf '%s\n' "$description" | head -n 1)" ] || fail "Description has no summary"
[ "$(field Section)" = net ] || fail "Section is '$(field Section)', not net"

# Depends: the libraries found by dpkg-shlibdeps and the platform plugins named by hand.
depends=$(field Depends)
# The names alone, one a line: "a (>= 1), b | c" gives a, b and c.
printf '%s\n' "$depends" | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//' >"$tmp/depends"
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 \
    qt6-qpa-plugins libarchive13 zlib1g; do
    grep -qxF -e "$package" "$tmp/depends" || fail "Depends lacks $package: $depends"
done

# ---- Contents --------------------------------------------------------------------------------
dpkg-deb -c "$deb" | awk '{ print $1, $6 }' >"$tmp/contents"
has() { # has MODE PATH
    grep -qxF -e "$1 $2" "$tmp/contents" || fail "package lacks $2 with mode $1"
}
has -rwxr-xr-x ./usr/bin/dresk
has -rwxr-xr-x ./usr/bin/dresk-launcher
has -rwxr-xr-x ./usr/libexec/dresk/dresk-describe
has -rwxr-xr-x ./usr/bin/dresk-hatch
has -rw-r--r-- ./usr/share/man/man1/dresk-hatch.1.gz
has -rw-r--r-- ./usr/share/bash-completion/completions/dresk-hatch
has -rw-r--r-- ./usr/lib/systemd/user/dresk-hatch-watch.service
has -rw-r--r-- ./usr/share/doc/dresk/copyright
has -rw-r--r-- ./usr/share/applications/dresk.desktop
has -rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/dresk.svg
has -rw-r--r-- ./usr/share/metainfo/org.example.dresk.metainfo.xml
for page in "$source"/docs/help/*.html "$source"/docs/help/*.css; do
    has -rw-r--r-- "./usr/share/doc/dresk/html/$(basename "$page")"
done
if [ "$expect_help" = 1 ]; then
    has -rw-r--r-- ./usr/share/dresk/dresk.chm
fi
# Everything lies under /usr, and nothing is left from the build tree.
if grep -v ' \./usr/' "$tmp/contents" | grep -v ' \./$' | grep -q .; then
    fail "package holds files outside /usr: $(grep -v ' \./usr/' "$tmp/contents" | grep -v ' \./$')"
fi
if grep -q -e '/usr/local' -e 'CMakeFiles' "$tmp/contents"; then
    fail "package holds build or /usr/local paths"
fi

dpkg-deb -x "$deb" "$tmp/root"
# "Open with" hands the files to the launcher.
grep -qxF 'Exec=dresk-launcher %F' "$tmp/root/usr/share/applications/dresk.desktop" ||
    fail "the packaged desktop entry does not run 'dresk-launcher %F'"
# The program finds the packaged manual relative to where it lies, whatever prefix the build
# tree was configured with.
mapfile -d '' -t paths < <("$help_paths")
if [ ${#paths[@]} -eq 3 ]; then
    [ -f "$tmp/root/usr/bin/${paths[2]}/index.html" ] ||
        fail "DRESK_HTML_HELP_FROM_BINDIR '${paths[2]}' does not lead from /usr/bin to the packaged manual"
else
    fail "$help_paths printed ${#paths[@]} paths, not 3"
fi

# The packaged dresk finds the packaged archive helper, and the helper reads an archive.
cp "$helper_path" "$tmp/root/usr/bin/archive-helper-path"
found=$("$tmp/root/usr/bin/archive-helper-path")
[ -n "$found" ] &&
    [ "$(readlink -f "$found")" = "$(readlink -f "$tmp/root/usr/libexec/dresk/dresk-describe")" ] ||
    fail "a program in /usr/bin runs the archive helper '$found', not /usr/libexec/dresk/dresk-describe"
"$tmp/root/usr/libexec/dresk/dresk-describe" <"$source/tests/describe/fixtures/method1.arj" |
    cat >"$tmp/helper.out" || fail "the packaged dresk-describe failed on an ARJ archive"
grep -qaF 'DRESK DEMO TOOL' "$tmp/helper.out" ||
    fail "the packaged dresk-describe did not answer with the archive's FILE_ID.DIZ"
grep -qx 'ExecStart=/usr/bin/dresk-hatch --watch -C %h/.config/dresk' \
    "$tmp/root/usr/lib/systemd/user/dresk-hatch-watch.service" ||
    fail "the packaged user service does not run /usr/bin/dresk-hatch --watch"
# The packaged dresk-hatch runs from where it was unpacked.
said=$("$tmp/root/usr/bin/dresk-hatch" --version 2>&1) || fail "packaged dresk-hatch --version failed: $said"
[ "$(printf '%s\n' "$said" | head -n 1)" = "dresk-hatch $version" ] ||
    fail "packaged dresk-hatch --version says '$said'"
zcat "$tmp/root/usr/share/man/man1/dresk-hatch.1.gz" | grep -q '^\.SH NAME' ||
    fail "the packaged manual page has no NAME"

# Unpacked, the launcher starts the dresk beside it and links the help from the package.
printf '#!/bin/sh\npwd >"%s"\n' "$tmp/started" >"$tmp/root/usr/bin/dresk"
mkdir -p "$tmp/home"
if env -u XDG_CONFIG_HOME HOME="$tmp/home" "$tmp/root/usr/bin/dresk-launcher"; then
    [ "$(cat "$tmp/started" 2>/dev/null)" = "$tmp/home/.config/dresk" ] ||
        fail "the packaged launcher did not start its dresk in ~/.config/dresk"
    if [ "$expect_help" = 1 ]; then
        [ "$(readlink -f "$tmp/home/.config/dresk/dresk.chm")" = "$tmp/root/usr/share/dresk/dresk.chm" ] ||
            fail "the packaged launcher did not link the packaged help"
    fi
else
    fail "the packaged launcher failed"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "$(basename "$deb") checked"
