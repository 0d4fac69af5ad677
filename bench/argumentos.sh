#!/usr/bin/env bash
# The benchmarks' command lines: each prints its use for --help (exit 0) and
# refuses an argument it does not understand (exit 2), before it makes or
# writes anything.
#   argumentos.sh BENCHMARK...
set -uo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fallas=0
falla() {
    echo "FAIL: $*"
    fallas=$((fallas + 1))
}
for b in "$@"; do
    n=$(basename "$b")
    salida=$(TMPDIR=$tmp "$b" --help 2>/dev/null)
    r=$?
    [ $r -eq 0 ] || falla "$n --help: exit $r"
    [[ $salida == "use: $n"* ]] || falla "$n --help: no use printed"
    for malo in --no-such-option 12abc -r; do
        TMPDIR=$tmp "$b" "$malo" >/dev/null 2>"$tmp/err"
        r=$?
        [ $r -eq 2 ] || falla "$n $malo: exit $r, not 2"
        grep -q "^use: $n" "$tmp/err" || falla "$n $malo: no use on standard error"
        rm -f "$tmp/err"
    done
    [ -z "$(ls -A "$tmp")" ] || falla "$n wrote $(ls -A "$tmp") with a refused command line"
done
[ $fallas -eq 0 ] && echo "PASS: $# benchmarks"
exit $((fallas > 0))
