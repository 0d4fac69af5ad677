#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a plain
# build and once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh

jobs=$(nproc)
run_suite() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs"
}

run_suite build -DQUIVERAL_BUILD_TESTS=ON -DQUIVERAL_BUILD_BENCH=ON
run_suite build-asan -DQUIVERAL_BUILD_TESTS=ON -DQUIVERAL_SANITIZE=ON -DQUIVERAL_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
