#!/usr/bin/env bash
# Takes a screenshot of kestrivane's first start (its login dialog) on a virtual screen with a
# window manager, as a new user meets it, with a home of its own.
#   docs/screenshot.sh PROGRAM OUTPUT.png [STYLE]
# STYLE is a Qt style to start under (Adwaita-Dark, from adwaita-qt6, shows a dark theme).
# Needs xvfb, openbox, xdotool and imagemagick.
set -euo pipefail
program=$(realpath "$1") output=$2 style=${3:-}
scratch=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$scratch"' EXIT
display=:$((100 + RANDOM % 800))
Xvfb "$display" -screen 0 1024x700x24 -nolisten tcp >/dev/null 2>&1 &
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
HOME=$scratch openbox >/dev/null 2>&1 &
sleep 0.5
env HOME="$scratch" XDG_CONFIG_HOME="$scratch/.config" XDG_DATA_HOME="$scratch/.local/share" \
    ${style:+QT_STYLE_OVERRIDE=$style} QT_QPA_PLATFORM=xcb "$program" >/dev/null 2>&1 &
window=$(xdotool search --sync --name '^Login$' | head -1)
sleep 1
# The dialog with its window manager frame, and a margin of the screen around it.
eval "$(xdotool getwindowgeometry --shell "$window")"
import -window root -crop "$((WIDTH + 60))x$((HEIGHT + 80))+$((X - 30))+$((Y - 55))" +repage "$output"
echo "$output: $(identify -format '%wx%h' "$output")"
