#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program as the main gate.
# The program works in the current directory: a data folder of its own,
# ~/Quiveral unless another folder is given as the first argument. It needs a
# graphical session (DISPLAY or WAYLAND_DISPLAY).
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
"$src/scripts/setup-debian.sh"
cmake -S "$src" -B "$src/build-run" -G Ninja -DQUIVERAL_BUILD_TESTS=OFF -DQUIVERAL_BUILD_BENCH=OFF >/dev/null
cmake --build "$src/build-run" -j "$(nproc)" --target quiveral
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Built $src/build-run/bin/quiveral, but there is no graphical session to show it in" >&2
    echo "(DISPLAY and WAYLAND_DISPLAY are not set): run this script from a terminal of a desktop." >&2
    exit 1
fi
data="${1:-$HOME/Quiveral}"
mkdir -p "$data"
cd "$data"
# The program takes the script's place and keeps the terminal until it ends.
exec "$src/build-run/bin/quiveral"
