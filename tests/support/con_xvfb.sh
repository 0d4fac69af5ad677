#!/usr/bin/env bash
# Runs a test program on an X screen of its own (Xvfb), for tests that need a
# real X server: the X clipboard and selection, a screen of a given size.
#   con_xvfb.sh [--pantalla WxHxD] program [args...]
# The screen is 1366x768x24 unless given. Each run takes a free display
# number from Xvfb itself (-displayfd), so tests may run side by side.
set -euo pipefail
pantalla=1366x768x24
if [ "${1:-}" = "--pantalla" ]; then
    pantalla=$2
    shift 2
fi
dir=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$dir"' EXIT
Xvfb -displayfd 1 -screen 0 "$pantalla" -nolisten tcp -noreset >"$dir/pantalla" 2>"$dir/registro" &
xvfb=$!
# However long a busy machine takes: only Xvfb's end stops the wait (and
# ctest's time limit).
until [ -s "$dir/pantalla" ]; do
    kill -0 "$xvfb" 2>/dev/null || { cat "$dir/registro" >&2; exit 1; }
    sleep 0.05
done
[ -s "$dir/pantalla" ] || { echo "con_xvfb.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$dir/pantalla")"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
"$@"
