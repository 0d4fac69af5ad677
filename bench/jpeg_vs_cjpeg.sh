#!/usr/bin/env bash
# Compares the photo encoder with libjpeg-turbo's cjpeg on the same work:
# 320x240, 640x480 and 1280x720 pictures cut from several photographs, 4:4:4,
# tables optimised per image, float DCT, the same quality-95 tables. For each
# photograph it prints the median times of both programs and their ratio
# (ours / cjpeg; the goal is <= 1.0); at the end, per size, the range and the
# median of the ratios over the photographs.
#
#   bench/jpeg_vs_cjpeg.sh [BUILD_DIR] [RUNS] [PHOTO.jpg | FOLDER]...
#
# Every JPEG named is used; a folder gives all its large JPEGs (at least
# 2560x1440), searched recursively. With none, the desktop backgrounds under
# /usr/share/backgrounds and /usr/share/wallpapers are searched (for instance
# those of the Debian packages ukui-wallpapers and mate-backgrounds). Each
# size is the centre of the photograph, cut to the size's shape and scaled
# down by the largest of 8, 4, 2 or 1 that fits.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
reps=${2:-31}
shift $(($# < 2 ? $# : 2))
for tool in cjpeg djpeg jpegtran rdjpgcom; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (Debian package libjpeg-turbo-progs)" >&2; exit 1; }
done
[ -x "$build/bench/bench_jpeg" ] && [ -x "$build/bench/quiveral_cjpeg" ] ||
    { echo "build the benchmarks first: cmake --build $build" >&2; exit 1; }

size_of() { # prints "W H" of a JPEG
    rdjpgcom -verbose "$1" 2>/dev/null | sed -n 's/^JPEG image is \([0-9]*\)w \* \([0-9]*\)h.*/\1 \2/p'
}
large() {
    local w h
    read -r w h < <(size_of "$1") || return 1
    [ "${w:-0}" -ge 2560 ] && [ "${h:-0}" -ge 1440 ]
}

photos=()
add_folder() {
    while IFS= read -r f; do
        large "$f" && photos+=("$f")
    done < <(find "$1" -type f \( -iname '*.jpg' -o -iname '*.jpeg' \) | sort)
}
if [ $# -eq 0 ]; then
    for d in /usr/share/backgrounds /usr/share/wallpapers; do
        [ -d "$d" ] && add_folder "$d"
    done
else
    for a in "$@"; do
        if [ -d "$a" ]; then add_folder "$a"; else photos+=("$a"); fi
    done
fi
[ ${#photos[@]} -gt 0 ] || { echo "no photograph: name JPEG files or folders of large ones (at least 2560x1440)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
results=$work/results.txt
: >"$results"
echo "${#photos[@]} photographs; $reps runs of each program per picture, alternating"
for photo in "${photos[@]}"; do
    read -r W H < <(size_of "$photo")
    pictures=()
    for size in 320x240 640x480 1280x720; do
        w=${size%x*}; h=${size#*x}
        k=8
        while [ $k -gt 1 ] && { [ $((w * k)) -gt "$W" ] || [ $((h * k)) -gt "$H" ]; }; do k=$((k / 2)); done
        if [ $((w * k)) -gt "$W" ] || [ $((h * k)) -gt "$H" ]; then
            echo "$photo: smaller than $size, skipped" >&2; continue 2
        fi
        # Centre crop; the corner on a 16-pixel boundary keeps jpegtran's cut exact.
        x=$(((W - w * k) / 2 / 16 * 16)); y=$(((H - h * k) / 2 / 16 * 16))
        jpegtran -crop "$((w * k))x$((h * k))+$x+$y" -outfile "$work/crop.jpg" "$photo"
        djpeg -scale "1/$k" -pnm -outfile "$work/$size.ppm" "$work/crop.jpg"
        pictures+=("$work/$size.ppm")
    done
    echo
    echo "$photo (${W}x${H})"
    "$build/bench/bench_jpeg" "$build/bench/quiveral_cjpeg" "$reps" "${pictures[@]}" | tee -a "$results"
done

# Per size: the range and the median of the ratios over the photographs.
echo
echo "ratio ours / cjpeg over ${#photos[@]} photographs (min / median / max)"
awk -F'|' '
    $1 ~ /^ *[0-9]+x/ {
        split($2, p, " "); split($3, c, " ")
        s = $1; gsub(/ /, "", s)
        n[s]++; wall[s, n[s]] = p[3]; cpu[s, n[s]] = c[3]
    }
    function sorted(a, s, k,   i, j, t, v) {
        for (i = 1; i <= k; i++) v[i] = a[s, i]
        for (i = 2; i <= k; i++) for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
        return sprintf("%.2f / %.2f / %.2f", v[1], (k % 2 ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2), v[k])
    }
    END {
        split("320x240 640x480 1280x720", order, " ")
        for (o = 1; o <= 3; o++) {
            s = order[o]
            if (n[s]) printf "%-9s  CPU %s   wall %s\n", s, sorted(cpu, s, n[s]), sorted(wall, s, n[s])
        }
    }' "$results"
