#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a user gets: the program and its
# archive helper, the desktop entry with its launcher and icon, the AppStream metainfo, the HTML
# manual and the help file, dresk-hatch with its manual page and completion, the licence, and
# the paths the program is built to find its manual by; then runs the launcher
# with a stand-in for dresk to see where it starts dresk, with which arguments, and what it
# leaves in the user's folder.
#
#   check-install.sh CMAKE BUILD_DIR SOURCE_DIR EXPECT_HELP(0|1) VERSION HELP_PATHS HELPER_PATH
# HELP_PATHS is the test program that prints the paths of dresk_paths.h, HELPER_PATH the one
# that prints which archive helper a program beside it runs.
set -euo pipefail

cmake=$1 build=$2 source=$3 expect_help=$4 version=$5 help_paths=$6 helper_path=$7

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

prefix=$tmp/usr
if ! "$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
    cat "$tmp/install.log" >&2
    echo "FAIL: cmake --install failed" >&2
    exit 1
fi

# ---- The program and the launcher -------------------------------------------------------------
dresk=$prefix/bin/dresk
launcher=$prefix/bin/dresk-launcher
if [ -f "$dresk" ] && [ -x "$dresk" ]; then
    [ "$(head -c 4 "$dresk" | od -An -c | tr -d ' ')" = '177ELF' ] ||
        fail "bin/dresk is not an ELF executable"
else
    fail "bin/dresk is missing or not executable"
fi
if [ -f "$launcher" ] && [ -x "$launcher" ]; then
    [ "$(head -n 1 "$launcher")" = '#!/bin/sh' ] || fail "bin/dresk-launcher does not start with #!/bin/sh"
    sh -n "$launcher" || fail "bin/dresk-launcher is not valid sh"
    if grep -q '@[A-Z_]*@' "$launcher"; then
        fail "bin/dresk-launcher has an unreplaced @placeholder@"
    fi
else
    fail "bin/dresk-launcher is missing or not executable"
fi

# ---- The archive helper ------------------------------------------------------------------------
# Installed apart from the programs a user runs, found by dresk from bin/, and at work: it reads
# an archive given as descriptor 3 and answers with its FILE_ID.DIZ.
helper=$prefix/libexec/dresk/dresk-describe
if [ -f "$helper" ] && [ -x "$helper" ]; then
    cp "$helper_path" "$prefix/bin/archive-helper-path"
    found=$("$prefix/bin/archive-helper-path")
    rm "$prefix/bin/archive-helper-path"
    [ -n "$found" ] && [ "$(readlink -f "$found")" = "$(readlink -f "$helper")" ] ||
        fail "a program in bin/ runs the archive helper '$found', not $helper"
    # Through a pipe, as dresk reads it: the helper may write no file.
    "$helper" <"$source/tests/describe/fixtures/method1.arj" | cat >"$tmp/helper.out" ||
        fail "libexec/dresk/dresk-describe failed on an ARJ archive"
    grep -qaF 'DRESK DEMO TOOL' "$tmp/helper.out" ||
        fail "libexec/dresk/dresk-describe did not answer with the archive's FILE_ID.DIZ"
else
    fail "libexec/dresk/dresk-describe is missing or not executable"
fi

# ---- dresk-hatch: the program, its manual page and its completion ---------------------------------
hatch=$prefix/bin/dresk-hatch
if [ -f "$hatch" ] && [ -x "$hatch" ]; then
    said=$("$hatch" --version 2>&1) || fail "dresk-hatch --version failed: $said"
    [ "$(printf '%s\n' "$said" | head -n 1)" = "dresk-hatch $version" ] ||
        fail "dresk-hatch --version says '$said', not dresk-hatch $version"
    # It starts fast and runs on servers without a desktop: no Qt.
    if ldd "$hatch" 2>/dev/null | grep -q 'libQt'; then
        fail "dresk-hatch is linked with Qt"
    fi
else
    fail "bin/dresk-hatch is missing or not executable"
fi
manpage=$prefix/share/man/man1/dresk-hatch.1.gz
if [ -f "$manpage" ]; then
    gzip -t "$manpage" 2>/dev/null || fail "manual page: dresk-hatch.1.gz is not gzip"
    zcat "$manpage" | grep -q "^\.TH DRESK-HATCH 1 [^ ]* \"dresk $version\"" ||
        fail "manual page: its .TH line does not name dresk $version"
    if command -v groff >/dev/null; then
        report=$(zcat "$manpage" | LC_ALL=C groff -man -Tutf8 -ww -z 2>&1) || true
        [ -z "$report" ] || fail "manual page: groff warns: $report"
    fi
    if command -v man >/dev/null; then
        # As `man dresk-hatch` finds it in the installed tree.
        shown=$(LC_ALL=C MANWIDTH=80 man -M "$prefix/share/man" dresk-hatch 2>&1) ||
            fail "man dresk-hatch failed: $shown"
        grep -q '^ *dresk-hatch - hatch files into FidoNet file echoes' <<<"$shown" ||
            fail "man dresk-hatch does not show its NAME: $(head -n 5 <<<"$shown")"
    else
        echo "note: man is not installed (man-db); the manual page is not shown"
    fi
else
    fail "share/man/man1/dresk-hatch.1.gz is missing"
fi
completion=$prefix/share/bash-completion/completions/dresk-hatch
if [ -f "$completion" ]; then
    bash -n "$completion" || fail "completion: not valid bash"
    bash -c 'source "$1" && complete -p dresk-hatch' bash "$completion" 2>&1 |
        grep -q -e '-F _dresk_hatch dresk-hatch$' || fail "completion: does not complete dresk-hatch"
else
    fail "share/bash-completion/completions/dresk-hatch is missing"
fi

unit=$prefix/lib/systemd/user/dresk-hatch-watch.service
if [ -f "$unit" ]; then
    grep -qE '^ExecStart=/.*/bin/dresk-hatch --watch -C %h/\.config/dresk$' "$unit" ||
        fail "user service: ExecStart does not run dresk-hatch --watch in ~/.config/dresk"
    grep -qx 'RestartPreventExitStatus=2' "$unit" && grep -qx 'Restart=on-failure' "$unit" ||
        fail "user service: it must restart on failure, and not after status 2"
    grep -qx 'ExecReload=/bin/kill -HUP $MAINPID' "$unit" ||
        fail "user service: reload does not send SIGHUP"
    if command -v systemd-analyze >/dev/null; then
        # The unit as systemd reads it; ExecStart's program need not be installed here.
        report=$(systemd-analyze verify --man=no "$unit" 2>&1 | grep -v 'is not executable\|No such file' || true)
        [ -z "$report" ] || fail "user service: systemd-analyze says: $report"
    fi
else
    fail "lib/systemd/user/dresk-hatch-watch.service is missing"
fi

# ---- The licence -------------------------------------------------------------------------------
copyright=$prefix/share/doc/dresk/copyright
if [ -f "$copyright" ]; then
    [ "$(head -n 1 "$copyright")" = 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ] ||
        fail "copyright: not in Debian's machine-readable format"
    grep -qx 'License: GPL-3+' "$copyright" || fail "copyright: no GPL-3+ licence"
else
    fail "share/doc/dresk/copyright is missing"
fi
grep -q '^ *GNU GENERAL PUBLIC LICENSE$' "$source/LICENSE" && grep -q '^ *Version 3, 29 June 2007$' "$source/LICENSE" ||
    fail "LICENSE is not the GPL version 3"

# ---- The desktop entry -------------------------------------------------------------------------
entry=$prefix/share/applications/dresk.desktop
value() { # value KEY: the value of KEY in the [Desktop Entry] group
    awk -v key="$1" '
        /^\[/ { group = $0; next }
        group == "[Desktop Entry]" && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }
    ' "$entry"
}
if [ -f "$entry" ]; then
    if command -v desktop-file-validate >/dev/null; then
        # It prints errors, warnings and hints; the entry is to give none.
        report=$(desktop-file-validate "$entry" 2>&1) || true
        [ -z "$report" ] || fail "desktop-file-validate: $report"
    else
        echo "note: desktop-file-validate is not installed (desktop-file-utils); keys checked only"
    fi
    [ "$(value Type)" = Application ] || fail "desktop entry: Type is not Application"
    [ "$(value Name)" = dresk ] || fail "desktop entry: Name is not dresk"
    [ -n "$(value Comment)" ] || fail "desktop entry: no Comment"
    # Russian means Cyrillic letters, whatever the words.
    value 'Comment[ru]' | LC_ALL=C.UTF-8 grep -qP '\p{Cyrillic}' || fail "desktop entry: Comment[ru] is not in Russian"
    case ";$(value Categories)" in
    *';Network;'*) ;;
    *) fail "desktop entry: Categories lacks Network" ;;
    esac
    exec_line=$(value Exec)
    program=${exec_line%% *}
    [ "$program" = dresk-launcher ] || fail "desktop entry: Exec starts '$program', not dresk-launcher"
    [ -x "$prefix/bin/$program" ] || fail "desktop entry: Exec names $program, which bin/ lacks"
    # The files picked in the file manager ("Open with") reach dresk as local paths.
    [ "$exec_line" = 'dresk-launcher %F' ] || fail "desktop entry: Exec is '$exec_line', not 'dresk-launcher %F'"
    types=";$(value MimeType)"
    for type in application/zip application/x-7z-compressed application/vnd.rar application/x-arj \
        application/x-lha application/gzip application/x-tar; do
        case $types in
        *";$type;"*) ;;
        *) fail "desktop entry: MimeType lacks $type" ;;
        esac
    done
    # dresk is no handler for every file there is.
    case $types in
    *';application/octet-stream;'*) fail "desktop entry: MimeType claims application/octet-stream" ;;
    esac
    icon=$(value Icon)
    [ "$icon" = dresk ] || fail "desktop entry: Icon is '$icon', not dresk"
else
    fail "share/applications/dresk.desktop is missing"
    icon=dresk
fi

# ---- The icon --------------------------------------------------------------------------------
svg=$prefix/share/icons/hicolor/scalable/apps/$icon.svg
if [ -f "$svg" ]; then
    grep -q '<svg[^>]*xmlns="http://www.w3.org/2000/svg"' "$svg" || fail "icon: no <svg> element"
    read -r vx vy vw vh < <(sed -n 's/.*viewBox="\([^"]*\)".*/\1/p' "$svg" | head -n 1) || true
    if [ -z "${vh:-}" ]; then
        fail "icon: no viewBox"
    elif [ "$vw" != "$vh" ]; then
        fail "icon: viewBox $vx $vy $vw $vh is not square"
    fi
else
    fail "icon $svg is missing"
fi

# ---- The AppStream metainfo -------------------------------------------------------------------
metainfo=$prefix/share/metainfo/org.example.dresk.metainfo.xml
if [ -f "$metainfo" ]; then
    if command -v appstreamcli >/dev/null; then
        report=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $report"
        # The tree as a whole: the file named after the component, its desktop entry there.
        report=$(appstreamcli validate-tree --no-net "$prefix" 2>&1) ||
            fail "appstreamcli validate-tree: $report"
    else
        echo "note: appstreamcli is not installed (appstream); metainfo not validated"
    fi
    element() { # element NAME: the text of every <NAME>...</NAME> in the metainfo, one a line
        sed -n "s|.*<$1>\(.*\)</$1>.*|\1|p" "$metainfo"
    }
    launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
    [ -n "$launchable" ] && [ -f "$prefix/share/applications/$launchable" ] ||
        fail "metainfo: the launchable desktop entry '$launchable' is not installed"
    binaries=$(element binary)
    [ -n "$binaries" ] || fail "metainfo: provides no binary"
    while IFS= read -r binary; do
        [ -z "$binary" ] || [ -x "$prefix/bin/$binary" ] || fail "metainfo: provides $binary, which bin/ lacks"
    done <<<"$binaries"
    release=$(sed -n 's|.*<release version="\([^"]*\)".*|\1|p' "$metainfo" | head -n 1)
    [ "$release" = "$version" ] || fail "metainfo: the newest release is '$release', not $version"
    for what in summary p; do
        awk -v start="<$what xml:lang=\"ru\">" -v end="</$what>" \
            'index($0, start) { on = 1 } on { print } on && index($0, end) { on = 0 }' "$metainfo" |
            LC_ALL=C.UTF-8 grep -qP '\p{Cyrillic}' ||
            fail "metainfo: no <$what> in Russian"
    done
    grep -q '<content_rating type="oars-' "$metainfo" || fail "metainfo: no OARS content rating"
    [ "$(element project_license)" = GPL-3.0-or-later ] ||
        fail "metainfo: the project licence is '$(element project_license)', not GPL-3.0-or-later"
    # The screenshot shown is the README's; its stated size is to follow a new picture.
    png=$source/docs/screenshots/main.png
    read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
        awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
    grep -q "<image type=\"source\" width=\"$width\" height=\"$height\">https://[^<]*/main\.png</image>" "$metainfo" ||
        fail "metainfo: no https screenshot main.png of ${width}x$height, the size of docs/screenshots/main.png"
else
    fail "share/metainfo/org.example.dresk.metainfo.xml is missing"
fi

# ---- The HTML manual -------------------------------------------------------------------------
html=$prefix/share/doc/dresk/html
check_manual() { # check_manual DIR WHAT: DIR holds the pages of docs/help as written
    local dir=$1 what=$2 page target
    [ -f "$dir/index.html" ] || fail "$what: $dir/index.html is missing"
    for page in "$source"/docs/help/*.html "$source"/docs/help/*.css; do
        cmp -s "$page" "$dir/$(basename "$page")" ||
            fail "$what: $(basename "$page") is missing or differs from docs/help"
    done
    # The files of the compiled help alone stay out.
    for page in "$dir"/*.hhc "$dir"/*.hhp; do
        [ ! -e "$page" ] || fail "$what: holds $(basename "$page")"
    done
    # Every link from page to page, stylesheet or picture leads to a file that is there.
    while IFS= read -r target; do
        target=${target#*=\"} target=${target%\"} target=${target%%#*}
        case $target in
        '' | *:*) continue ;; # within the page, or to the web
        esac
        [ -f "$dir/$target" ] || fail "$what: a page links to $target, which is missing"
    done < <(grep -ohE '(href|src)="[^"]*"' "$dir"/*.html | sort -u)
}
check_manual "$html" "installed manual"
check_manual "$build/help/html" "manual in the build tree"

# The program finds the manual by these paths: the build tree's, the installed one in the
# configured prefix, and the installed one relative to bin/ wherever the tree was installed.
mapfile -d '' -t paths < <("$help_paths")
if [ ${#paths[@]} -eq 3 ]; then
    [ "$(readlink -f "${paths[0]}")" = "$(readlink -f "$build/help/html")" ] ||
        fail "DRESK_HTML_HELP_BUILD_DIR is '${paths[0]}', not the build tree's manual"
    configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
    [ "${paths[1]}" = "$configured/share/doc/dresk/html" ] ||
        fail "DRESK_HTML_HELP_INSTALL_DIR is '${paths[1]}', not $configured/share/doc/dresk/html"
    [ "$(readlink -f "$prefix/bin/${paths[2]}")" = "$(readlink -f "$html")" ] ||
        fail "DRESK_HTML_HELP_FROM_BINDIR '${paths[2]}' does not lead from bin/ to the installed manual"
else
    fail "$help_paths printed ${#paths[@]} paths, not 3"
fi

# ---- The help file ---------------------------------------------------------------------------
chm=$prefix/share/dresk/dresk.chm
if [ "$expect_help" = 1 ]; then
    if [ -f "$chm" ]; then
        [ "$(head -c 4 "$chm")" = ITSF ] || fail "help: dresk.chm is not a compiled help file"
        # The directory of a compiled help file lists every file in it uncompressed.
        for page in "$source"/docs/help/*.html "$source"/docs/help/*.css; do
            name=/$(basename "$page")
            grep -qaF "$name" "$chm" || fail "help: dresk.chm lacks $name"
        done
    else
        fail "help: share/dresk/dresk.chm is missing"
    fi
else
    [ ! -e "$chm" ] || fail "help: dresk.chm is installed although it was not built"
    echo "note: no help file was built (DRESK_HELP off or no chmcmd); it is not checked"
    # The launcher is still to link a help file when there is one.
    mkdir -p "$(dirname "$chm")"
    printf 'ITSF stand-in' >"$chm"
fi

# ---- The launcher at work --------------------------------------------------------------------
# A stand-in for dresk records where it was started and with which arguments.
cat >"$dresk" <<'EOF'
#!/bin/sh
{ pwd; printf '%s\n' "$@"; } >"$DRESK_TEST_RECORD"
EOF
chmod +x "$dresk"
export DRESK_TEST_RECORD=$tmp/record
real_chm=$(readlink -f "$chm")

launch() { # launch HOME XDG_CONFIG_HOME|- ARGS...: runs the launcher as the menu would
    local home=$1 xdg=$2
    shift 2
    rm -f "$DRESK_TEST_RECORD"
    mkdir -p "$home"
    if [ "$xdg" = - ]; then
        env -u XDG_CONFIG_HOME HOME="$home" PATH="$prefix/bin:$PATH" dresk-launcher "$@"
    else
        env HOME="$home" XDG_CONFIG_HOME="$xdg" PATH="$prefix/bin:$PATH" dresk-launcher "$@"
    fi
}
expect_started_in() { # expect_started_in DIR ARGS...: dresk ran in DIR with ARGS
    local dir=$1
    shift
    if [ ! -f "$DRESK_TEST_RECORD" ]; then
        fail "launcher: dresk was not started (expected in $dir)"
        return
    fi
    local expected
    expected=$(printf '%s\n' "$dir" "$@")
    [ "$(cat "$DRESK_TEST_RECORD")" = "$expected" ] ||
        fail "launcher: dresk started as '$(cat "$DRESK_TEST_RECORD")', expected '$expected'"
}
expect_help_link() { # expect_help_link DIR: DIR/dresk.chm is a link to the installed help
    [ -L "$1/dresk.chm" ] || fail "launcher: $1/dresk.chm is not a link"
    [ "$(readlink -f "$1/dresk.chm")" = "$real_chm" ] ||
        fail "launcher: $1/dresk.chm leads to '$(readlink -f "$1/dresk.chm")', not $real_chm"
}

# First start: the folder is made under ~/.config, the help is linked, arguments pass through;
# a file named relative to where the launcher was started is named in full, since dresk starts
# elsewhere.
home=$tmp/home1
mkdir -p "$tmp/files"
(cd "$tmp/files" && launch "$home" - 'two words' -x "$tmp/full path.zip" '' sub/a.zip) ||
    fail "launcher failed on the first start"
expect_started_in "$home/.config/dresk" "$tmp/files/two words" -x "$tmp/full path.zip" '' \
    "$tmp/files/sub/a.zip"
expect_help_link "$home/.config/dresk"

# Later starts keep the user's settings and a help file of the user's own.
printf '[path]\nconfig=/etc/olvane/config\n' >"$home/.config/dresk/dresk.ini"
cp "$home/.config/dresk/dresk.ini" "$tmp/ini.before"
rm "$home/.config/dresk/dresk.chm"
printf 'my own help' >"$home/.config/dresk/dresk.chm"
launch "$home" - || fail "launcher failed on a later start"
expect_started_in "$home/.config/dresk"
cmp -s "$tmp/ini.before" "$home/.config/dresk/dresk.ini" || fail "launcher changed dresk.ini"
[ ! -L "$home/.config/dresk/dresk.chm" ] && [ "$(cat "$home/.config/dresk/dresk.chm")" = 'my own help' ] ||
    fail "launcher replaced the user's own dresk.chm"

# A link left by an installation that is gone is renewed.
home=$tmp/home2
mkdir -p "$home/.config/dresk"
ln -s "$tmp/removed/dresk.chm" "$home/.config/dresk/dresk.chm"
launch "$home" - || fail "launcher failed with a stale help link"
expect_help_link "$home/.config/dresk"

# XDG_CONFIG_HOME is followed when it is an absolute path, and ignored when it is not.
home=$tmp/home3
launch "$home" "$tmp/xdg" || fail "launcher failed with XDG_CONFIG_HOME set"
expect_started_in "$tmp/xdg/dresk"
expect_help_link "$tmp/xdg/dresk"
[ ! -e "$home/.config" ] || fail "launcher made ~/.config although XDG_CONFIG_HOME was set"
(cd "$tmp" && launch "$home" relative) || fail "launcher failed with a relative XDG_CONFIG_HOME"
expect_started_in "$home/.config/dresk"
[ ! -e "$tmp/relative" ] || fail "launcher used a relative XDG_CONFIG_HOME"

# Started through a link elsewhere (as /usr/local/bin/x -> /usr/bin/dresk-launcher), the
# launcher still finds dresk and the help beside its real self.
mkdir -p "$tmp/elsewhere"
ln -s "$launcher" "$tmp/elsewhere/dresk-launcher"
home=$tmp/home4
mkdir -p "$home"
rm -f "$DRESK_TEST_RECORD"
env -u XDG_CONFIG_HOME HOME="$home" "$tmp/elsewhere/dresk-launcher" ||
    fail "launcher failed when started through a link"
expect_started_in "$home/.config/dresk"
expect_help_link "$home/.config/dresk"

# Without a home there is no folder to start in: the launcher says so and does not start dresk.
rm -f "$DRESK_TEST_RECORD"
if env -u XDG_CONFIG_HOME -u HOME "$launcher" 2>"$tmp/nohome.err"; then
    fail "launcher succeeded without HOME"
fi
[ ! -e "$DRESK_TEST_RECORD" ] || fail "launcher started dresk without HOME"
grep -q HOME "$tmp/nohome.err" || fail "launcher gave no reason when HOME is unset"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "installation in $prefix checked"
