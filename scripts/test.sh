#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds with warnings as
# errors, and runs every test: once in a plain build and once under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh

# Every source as clang-format writes it (.clang-format).
if git rev-parse --git-dir >/dev/null 2>&1; then
    mapfile -t fuentes < <(git ls-files '*.cpp' '*.h')
else
    mapfile -t fuentes < <(find src tests bench -name '*.cpp' -o -name '*.h')
fi
clang-format --dry-run -Werror "${fuentes[@]}"

# The tests' folders on a RAM file system where there is one with room:
# their gates sync every write, and on a disk that other work writes to
# each sync waits for that work's writes as well (a busy machine made one
# test of two gates take minutes instead of seconds). The syncs are still
# made and still checked; only the disk's wait is gone.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ] &&
    [ "$(stat -f -c %T /dev/shm)" = tmpfs ] &&
    [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -ge $((4 * 1024 * 1024)) ]; then
    TMPDIR=$(mktemp -d /dev/shm/quiveral-pruebas.XXXXXX)
    chmod 1777 "$TMPDIR" # tests run gates as other users too
    export TMPDIR
    trap 'rm -rf --one-file-system "$TMPDIR" 2>/dev/null || true' EXIT
fi

jobs=$(nproc)
run_suite() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs"
}

run_suite build -DQUIVERAL_BUILD_TESTS=ON -DQUIVERAL_BUILD_BENCH=ON
run_suite build-asan -DQUIVERAL_BUILD_TESTS=ON -DQUIVERAL_SANITIZE=ON -DQUIVERAL_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
