# What tools/windows/deps.sh and tools/windows/qt.sh share: the packages of Debian they need, the
# source packages they build from, and the cache of the prefixes they made. Sourced, not run.
# shellcheck shell=bash
# shellcheck disable=SC2034 # the settings below are read by the scripts that source this

windows_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
windows_toolchain=$windows_root/cmake/toolchains/mingw-w64-x86_64.cmake
windows_cache=${DRESK_WINDOWS_CACHE:-$HOME/.cache/dresk/windows}
# Both cores of a small machine at most, and at a lower priority than what else runs (nice's
# own default, 10: at 19 a build next to others' barely moves).
windows_jobs=${DRESK_JOBS:-2}
windows_nice=(nice -n 10)

windows_sudo() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# Installs the Debian packages named that are not installed yet.
windows_install() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "dresk: installing ${missing[*]}"
    windows_sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
    windows_sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
        --no-install-recommends "${missing[@]}"
}

# apt-get source needs deb-src entries; where there are none, each Debian entry of the deb822
# lists (/etc/apt/sources.list.d/*.sources) gets its twin for the sources, in a file of ours.
windows_enable_sources() {
    local lists=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list
                 /etc/apt/sources.list.d/*.sources)
    local existing=()
    local f
    for f in "${lists[@]}"; do
        [ -f "$f" ] && existing+=("$f")
    done
    if [ ${#existing[@]} -gt 0 ] &&
        grep -Eqs '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' "${existing[@]}"; then
        return 0
    fi
    local deb822=()
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && deb822+=("$f")
    done
    if [ ${#deb822[@]} -eq 0 ]; then
        echo "dresk: no deb-src entry and no deb822 list to make one from;" \
             "add one for Debian's sources and run again" >&2
        return 1
    fi
    local target=/etc/apt/sources.list.d/dresk-deb-src.sources
    echo "dresk: adding the sources of Debian's packages to apt ($target)"
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb/ && /(^|\n)URIs:[^\n]*debian/ {
             sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src")
             sub(/^\n/, "")
             print
         }' "${deb822[@]}" | windows_sudo tee "$target" >/dev/null
    windows_sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
}

# Fetches and unpacks Debian's source package NAME (its patches applied) into the current
# folder and prints the folder it made.
windows_source() {
    local name=$1
    apt-get source -q "$name" >&2
    local dir
    dir=$(find . -maxdepth 1 -mindepth 1 -type d -name "${name}-*" -printf '%f\n' | sort | tail -n 1)
    [ -n "$dir" ] || { echo "dresk: apt-get source $name made no folder" >&2; return 1; }
    echo "$PWD/$dir"
}

# The key of a prefix: the sum of the files that decide what is built in it.
windows_key() {
    cat "$@" | sha256sum | cut -c1-16
}

# Puts the pack PACK into PREFIX when there is one; says whether it did.
windows_unpack() {
    local pack=$1 prefix=$2 key=$3
    [ -f "$pack" ] || return 1
    echo "dresk: unpacking $pack into $prefix"
    rm -rf "$prefix"
    mkdir -p "$prefix"
    tar -xJf "$pack" -C "$prefix"
    echo "$key" >"$prefix/.dresk-key"
}

# Packs PREFIX as PACK for the next run, written aside and renamed so that a run stopped half
# way leaves no broken pack.
windows_pack() {
    local prefix=$1 pack=$2 key=$3
    mkdir -p "$(dirname "$pack")"
    rm -f "$prefix/.dresk-key"
    tar -C "$prefix" -cf - . | xz -T1 -6 >"$pack.part"
    mv "$pack.part" "$pack"
    echo "$key" >"$prefix/.dresk-key"
}

# pkg-config files name the prefix they were installed in; a prefix unpacked elsewhere would
# send the build to the old one, so each names the folder it lies in instead. Any other file
# that still names the prefix stops the pack, unless --lenient (Qt's build files keep the
# prefix they were configured with as a default; its CMake packages find their own place).
windows_relocate_pkgconfig() {
    local prefix=$1 lenient=${2:-} pc
    for pc in "$prefix"/lib/pkgconfig/*.pc; do
        [ -f "$pc" ] || continue
        # uchardet's names its folders in full and has no prefix variable of its own.
        if grep -q '^prefix=' "$pc"; then
            sed -i "s|^prefix=.*|prefix=\${pcfiledir}/../..|" "$pc"
        else
            sed -i "1i prefix=\${pcfiledir}/../.." "$pc"
        fi
        sed -i "/^prefix=/!s|$prefix|\${prefix}|g" "$pc"
    done
    local left
    left=$(grep -rIl --exclude-dir=include -F "$prefix" "$prefix" || true)
    if [ -n "$left" ]; then
        echo "dresk: files in $prefix still name it:" >&2
        echo "$left" >&2
        [ "$lenient" = --lenient ] || return 1
    fi
}
