#!/usr/bin/env bash
# Makes docs/ventana.png again: the main window of a gate started for the
# first time, as the program shows it on an X screen of its own (Xvfb).
# Run it after a change to the window. It installs what is missing and builds
# the program and the helper that takes the picture in build-run.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
"$src/scripts/setup-debian.sh"
cmake -S "$src" -B "$src/build-run" -G Ninja -DQUIVERAL_BUILD_TESTS=OFF -DQUIVERAL_BUILD_BENCH=OFF >/dev/null
cmake --build "$src/build-run" -j "$(nproc)" --target quiveral quiveral_captura

dir=$(mktemp -d)
xvfb=
programa=
terminar() {
    for p in $programa $xvfb; do
        kill "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    rm -rf "$dir"
}
trap terminar EXIT

# A home of its own: the launcher is already on its desktop, so the first
# start shows no welcome box; the data folder is new.
export HOME="$dir/casa" XDG_RUNTIME_DIR="$dir/tiempo" XDG_CONFIG_HOME="$dir/casa/.config"
mkdir -p "$HOME/Desktop" "$XDG_RUNTIME_DIR" "$dir/porteria"
chmod 700 "$XDG_RUNTIME_DIR"
touch "$HOME/Desktop/quiveral.desktop"

Xvfb -displayfd 3 -screen 0 1400x1000x24 -nolisten tcp -noreset 3>"$dir/pantalla" 2>"$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do
    [ -s "$dir/pantalla" ] && break
    sleep 0.05
done
[ -s "$dir/pantalla" ] || { cat "$dir/xvfb.log" >&2; echo "captura.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$dir/pantalla")" QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
unset WAYLAND_DISPLAY

(cd "$dir/porteria" && exec "$src/build-run/bin/quiveral") >"$dir/programa.log" 2>&1 &
programa=$!
"$src/build-run/bin/quiveral_captura" "$dir/ventana.png"
mv "$dir/ventana.png" "$src/docs/ventana.png"
echo "Written: $src/docs/ventana.png"
