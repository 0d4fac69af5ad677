#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program as the main gate.
# The program works in the current directory: a data folder of its own,
# ~/Quiveral unless another folder is given as the first argument.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
"$src/scripts/setup-debian.sh"
cmake -S "$src" -B "$src/build-run" -G Ninja -DQUIVERAL_BUILD_TESTS=OFF -DQUIVERAL_BUILD_BENCH=OFF >/dev/null
cmake --build "$src/build-run" -j "$(nproc)" --target quiveral
data="${1:-$HOME/Quiveral}"
mkdir -p "$data"
cd "$data"
exec "$src/build-run/bin/quiveral"
