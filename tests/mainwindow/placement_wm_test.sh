#!/usr/bin/env bash
# The real program under a real window manager: signs in to the demo database, closes with
# File > Close, three sessions in a row. The saved outer rectangle must not creep by the frame.
set -euo pipefail
program=$1
if [[ ${2:-} != --inside ]]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$program" --inside
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
unset QT_QPA_PLATFORM
settings=$XDG_CONFIG_HOME/kestrivane/kestrivane.ini

session() {
    "$program" &
    local pid=$!
    xdotool search --sync --onlyvisible --name '^Login$' windowactivate --sync >/dev/null
    xdotool key --clearmodifiers Return
    xdotool search --sync --onlyvisible --name '^kestrivane$' windowactivate --sync >/dev/null
    xdotool key --clearmodifiers alt+f
    xdotool key --clearmodifiers c
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then kill "$pid"; echo "the program did not end on File > Close"; exit 1; fi
    wait "$pid" || true
    grep -E '^Main(Left|Top|Width|Height)=' "$settings" | sort | tr '\n' ' '
}

openbox >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null; rm -rf "$work"' EXIT
sleep 1
first=$(session)
second=$(session)
third=$(session)
echo "saved: $first | $second | $third"
[[ -n $first && $first == "$second" && $second == "$third" ]]
