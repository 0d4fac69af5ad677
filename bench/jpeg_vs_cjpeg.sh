#!/usr/bin/env bash
# Compares the photo encoder with libjpeg-turbo's cjpeg on the same work:
# 320x240, 640x480 and 1280x720 photographs, 4:4:4, tables optimised per
# image, float DCT, the same quality-95 tables. Prints the median times of
# both programs and their ratio (ours / cjpeg; the goal is <= 1.0).
#
#   bench/jpeg_vs_cjpeg.sh [BUILD_DIR] [REPETITIONS]
#
# The test pictures are cut from a JPEG photograph of at least 2560x1920:
# PHOTO=/path/photo.jpg, or the first large one found among the desktop
# backgrounds (for instance those of the Debian package ukui-wallpapers).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
reps=${2:-31}
for tool in cjpeg djpeg jpegtran; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (Debian package libjpeg-turbo-progs)" >&2; exit 1; }
done
[ -x "$build/bench/bench_jpeg" ] && [ -x "$build/bench/quiveral_cjpeg" ] ||
    { echo "build the benchmarks first: cmake --build $build" >&2; exit 1; }

big_enough() { # at least 2560x1920: one eighth of it at least 320x240
    local w h
    read -r w h < <(djpeg -scale 1/8 -pnm "$1" 2>/dev/null | head -c 40 | sed -n 2p) || return 1
    [ "${w:-0}" -ge 320 ] && [ "${h:-0}" -ge 240 ]
}

photo=${PHOTO:-}
if [ -z "$photo" ]; then
    for f in /usr/share/backgrounds/*.jpg /usr/share/wallpapers/*/contents/images/*.jpg; do
        if [ -f "$f" ] && big_enough "$f"; then photo=$f; break; fi
    done
fi
[ -n "$photo" ] || { echo "no photograph: set PHOTO=/path/photo.jpg (at least 2560x1920)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pictures=()
for size in 320x240 640x480 1280x720; do
    w=${size%x*}; h=${size#*x}
    k=8
    while [ $((w * k)) -gt 2560 ] || [ $((h * k)) -gt 1920 ]; do k=$((k / 2)); done
    jpegtran -crop "$((w * k))x$((h * k))+0+0" -outfile "$work/crop.jpg" "$photo"
    djpeg -scale "1/$k" -pnm -outfile "$work/$size.ppm" "$work/crop.jpg"
    pictures+=("$work/$size.ppm")
done
echo "photograph: $photo; $reps runs of each program per picture, alternating"
"$build/bench/bench_jpeg" "$build/bench/quiveral_cjpeg" "$reps" "${pictures[@]}"
