# A virtual X server of a benchmark's own, for scripts to source.
#
#   start_xvfb SCRATCH   starts Xvfb on a free display (-displayfd) with an authorisation
#                        cookie of its own written to SCRATCH/Xauthority, exports DISPLAY,
#                        XAUTHORITY and QT_QPA_PLATFORM=xcb, and sets xvfb_pid
#   stop_xvfb            stops it again (call it from the script's EXIT trap)
#
# Returns 2 when the server does not come up within 20 seconds; its log is then printed.

xvfb_pid=''

start_xvfb() {
    local scratch=$1 number hex_cookie
    local tool
    for tool in Xvfb xauth; do
        command -v "$tool" >/dev/null || { echo "$tool is needed (tools/dev installs it)" >&2; return 2; }
    done
    # The cookie is written before the server knows its display, so it is one for any display
    # (family "wild", no display number); the server only reads the cookie from the file.
    export XAUTHORITY=$scratch/Xauthority
    : >"$XAUTHORITY"
    hex_cookie=$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')
    printf 'ffff 0000  0000  0012 %s 0010 %s\n' \
        "$(printf MIT-MAGIC-COOKIE-1 | od -An -tx1 | tr -d ' \n')" "$hex_cookie" |
        xauth -q -f "$XAUTHORITY" nmerge -
    # Xvfb takes a free display itself and writes its number into the pipe given by -displayfd.
    rm -f "$scratch/display"
    mkfifo "$scratch/display"
    Xvfb -displayfd 3 -auth "$XAUTHORITY" -screen 0 1280x1024x24 -nolisten tcp \
        3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
    xvfb_pid=$!
    if ! read -r -t 20 number <"$scratch/display"; then
        cat "$scratch/xvfb.log" >&2
        echo "Xvfb did not start" >&2
        return 2
    fi
    export DISPLAY=:$number QT_QPA_PLATFORM=xcb
}

stop_xvfb() {
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=''
    fi
}
