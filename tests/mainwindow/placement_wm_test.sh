#!/usr/bin/env bash
# The real program under a real window manager: signs in to the demo database, closes the main
# window through the window manager, three sessions in a row. The saved outer rectangle must not creep by the frame.
set -euo pipefail
shopt -s inherit_errexit
program=$1
if [[ ${2:-} != --inside ]]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$program" --inside
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
unset QT_QPA_PLATFORM
settings=$XDG_CONFIG_HOME/kestrivane/kestrivane.ini

# Waits (bounded) for a visible window of that title and gives it the focus; prints its id.
focus_window() {
    local id=
    for _ in $(seq 300); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) && [[ -n $id ]] && break
        sleep 0.1
    done
    [[ -n $id ]] || { echo "no window \"$1\" appeared" >&2; return 1; }
    xdotool windowactivate --sync "$id" 2>/dev/null || true
    echo "$id"
}

# The rectangle the window manager gives the frame must be the one the settings hold (in pixels,
# 15 twips each at 96 DPI), once the frame has settled.
check_on_screen() {
    local id=$1 want got=
    want=$(expected_pixels)
    for _ in $(seq 50); do
        got=$(frame_pixels "$id")
        [[ $got == "$want" ]] && return 0
        sleep 0.1
    done
    echo "the frame stands at $got, not at $want" >&2
    return 1
}

frame_pixels() {
    local info extents x y w h l r t b
    info=$(xwininfo -id "$1")
    x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
    y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
    w=$(awk '/^ *Width:/ {print $2}' <<<"$info")
    h=$(awk '/^ *Height:/ {print $2}' <<<"$info")
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ' ')
    IFS=, read -r l r t b <<<"${extents:-0,0,0,0}"
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

expected_pixels() {
    local left=1000 top=1000 width=6500 height=6500
    # The file may hold other sections (the recent databases) before any placement was saved.
    if [[ -f $settings ]]; then
        left=$(sed -n 's/^MainLeft=//p' "$settings"); top=$(sed -n 's/^MainTop=//p' "$settings")
        width=$(sed -n 's/^MainWidth=//p' "$settings"); height=$(sed -n 's/^MainHeight=//p' "$settings")
        left=${left:-1000} top=${top:-1000} width=${width:-6500} height=${height:-6500}
    fi
    local v out=
    for v in "$left" "$top" "$width" "$height"; do out+="$(( (v * 2 + 15) / 30 )) "; done
    echo "${out% }"
}

session() {
    "$program" &
    local pid=$!
    focus_window '^Login$' >/dev/null || { kill "$pid"; return 1; }
    xdotool key --clearmodifiers Return
    local id
    id=$(focus_window '^kestrivane$') || { kill "$pid"; return 1; }
    # (errexit does not reach into a function called from "||": every failure returns by hand.)
    check_on_screen "$id" || { kill "$pid"; return 1; }
    # The window manager's close, as the close box does: the window saves its place as it closes.
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        xdotool key --clearmodifiers alt+F4
        sleep 0.2
    done
    if kill -0 "$pid" 2>/dev/null; then kill "$pid"; echo "the program did not end on closing" >&2; return 1; fi
    wait "$pid" || true
    grep -E '^Main(Left|Top|Width|Height)=' "$settings" | sort | tr '\n' ' '
}

openbox >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null; rm -rf "$work"' EXIT
# A window mapped before the window manager runs is framed late, wherever it stood: wait until the
# manager has announced itself on the root window, however slow its start on a busy machine.
for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || { echo "no window manager ran" >&2; exit 1; }
first=$(session) || exit 1
second=$(session) || exit 1
third=$(session) || exit 1
echo "saved: $first | $second | $third"
[[ -n $first && $first == "$second" && $second == "$third" ]]
