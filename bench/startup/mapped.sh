#!/usr/bin/env bash
# dresk's start against a bare window, as the X server sees it: from the process's start to
# its main window mapped (map-watch: MapNotify of a new top-level window on the root), with
# the accessibility bus running as on every desktop. dresk and the bare window (one label)
# run alternately, RUNS times each; the script prints each run, the medians and the ratio.
#
# usage: mapped.sh [ECHOES...]     (default: 10000 1000000)
#   one profile per echo count, each with FILES files in the remembered directory
# environment:
#   BUILD     build directory with app/dresk, bench/startup/bare-window and map-watch
#             (default: build-bench in the tree; cmake --preset bench, then
#             cmake --build build-bench --target dresk bare-window map-watch -j1)
#   PROFILES  where the profiles are written and kept (default BUILD/bench/startup/mapped)
#   RUNS      runs of each program (default 11), WARMUP untimed pairs first (default 2)
#   FILES     files in the remembered directory (default 100000)
#   DRESK     the dresk to time (default BUILD/app/dresk), e.g. a copy of an earlier build
#   A11Y      1 (default): a session bus and the accessibility bus, QT_ACCESSIBILITY=1 and
#             QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1; 0: none of them
#
# Exit status 1 when a target is missed (1.3x the bare window's median with up to 10,000
# echoes, 1.5x with more), 2 when something is missing or a run goes wrong.
#
# Needs the Debian packages xvfb, xauth, dbus and at-spi2-core (installed here when missing,
# as root) and python3.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${BUILD:-$root/build-bench}" && pwd)
profiles=${PROFILES:-$build/bench/startup/mapped}
runs=${RUNS:-11}
warmup=${WARMUP:-2}
files=${FILES:-100000}
a11y=${A11Y:-1}
echo_counts=("$@")
[[ ${#echo_counts[@]} -gt 0 ]] || echo_counts=(10000 1000000)

dresk=${DRESK:-$build/app/dresk}
bare=$build/bench/startup/bare-window
watch=$build/bench/startup/map-watch
for program in "$dresk" "$bare" "$watch"; do
    [[ -x $program ]] || {
        echo "no $program: build dresk, bare-window and map-watch first (see the head of $0; map-watch needs libxcb1-dev)" >&2
        exit 2
    }
done

needed=(xvfb xauth dbus at-spi2-core)
missing=()
for package in "${needed[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
if [[ ${#missing[@]} -gt 0 ]]; then
    [[ $(id -u) -eq 0 ]] || { echo "install ${missing[*]} first" >&2; exit 2; }
    DEBIAN_FRONTEND=noninteractive apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

source "$here/../support/xvfb.sh"
scratch=$(mktemp -d)
bus_pid=''
launcher_pid=''
cleanup() {
    [[ -z $launcher_pid ]] || kill "$launcher_pid" 2>/dev/null || true
    [[ -z $bus_pid ]] || kill "$bus_pid" 2>/dev/null || true
    stop_xvfb
    rm -rf "$scratch"
}
trap cleanup EXIT
start_xvfb "$scratch" || exit 2
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

if [[ $a11y == 1 ]]; then
    # A session bus of our own, and at-spi2-core's launcher of the accessibility bus on it,
    # started at once (as a desktop session does) rather than when first asked for.
    dbus-daemon --session --nofork --nopidfile --print-address=3 \
        3>"$scratch/bus" >"$scratch/dbus.log" 2>&1 &
    bus_pid=$!
    for _ in $(seq 200); do [[ -s $scratch/bus ]] && break; sleep 0.05; done
    DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$scratch/bus")
    export DBUS_SESSION_BUS_ADDRESS
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$scratch/atspi.log" 2>&1 &
    launcher_pid=$!
    for _ in $(seq 200); do
        dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
            org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
        sleep 0.05
    done
    export QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    echo "accessibility bus: $(dbus-send --session --print-reply=literal --dest=org.a11y.Bus \
        /org/a11y/bus org.a11y.Bus.GetAddress | tr -d ' ')"
else
    unset DBUS_SESSION_BUS_ADDRESS QT_ACCESSIBILITY QT_LINUX_ACCESSIBILITY_ALWAYS_ON
fi
echo "Xvfb on $DISPLAY; $(nproc) processors; load average $(cut -d' ' -f1-3 /proc/loadavg)"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Prints the milliseconds to the map of one run of PROGRAM, started in DIRECTORY.
timed() {
    local directory=$1
    shift
    (cd "$directory" && "$watch" -t 60 "$@") | cut -d' ' -f1
}

status=0
for echoes in "${echo_counts[@]}"; do
    profile=$profiles/files$files-echoes$echoes
    if [[ ! -f $profile/dresk.ini ]]; then
        echo "writing the profile $profile"
        rm -rf "$profile"
        python3 "$here/make_profile.py" "$profile" "$files" "$echoes" >/dev/null
    fi
    # The bare window starts in an empty directory: it reads nothing.
    mkdir -p "$scratch/bare"
    : >"$scratch/dresk.ms"
    : >"$scratch/bare.ms"
    echo "== $files files, $echoes echoes: $runs runs each, alternating, after $warmup untimed pairs"
    for ((i = 0; i < warmup; ++i)); do
        timed "$profile" "$dresk" >/dev/null
        timed "$scratch/bare" "$bare" >/dev/null
    done
    for ((i = 1; i <= runs; ++i)); do
        # Which goes first alternates too, so that neither always follows the other.
        if ((i % 2)); then
            d=$(timed "$profile" "$dresk")
            b=$(timed "$scratch/bare" "$bare")
        else
            b=$(timed "$scratch/bare" "$bare")
            d=$(timed "$profile" "$dresk")
        fi
        [[ -n $d && -n $b ]] || { echo "run $i went wrong" >&2; exit 2; }
        echo "$d" >>"$scratch/dresk.ms"
        echo "$b" >>"$scratch/bare.ms"
        printf 'run %2d: dresk %8.1f ms   bare window %8.1f ms\n' "$i" "$d" "$b"
    done
    d=$(median <"$scratch/dresk.ms")
    b=$(median <"$scratch/bare.ms")
    ratio=$(awk -v d="$d" -v b="$b" 'BEGIN { printf "%.2f", d / b }')
    # The targets: 1.3x the bare window with 10,000 echoes or fewer, 1.5x with more.
    limit=1.3
    ((echoes <= 10000)) || limit=1.5
    verdict=met
    awk -v r="$ratio" -v l="$limit" 'BEGIN { exit !(r <= l) }' || { verdict=missed; status=1; }
    printf 'median: dresk %.1f ms, bare window %.1f ms, ratio %s (target %sx: %s)\n' \
        "$d" "$b" "$ratio" "$limit" "$verdict"
done
exit $status
