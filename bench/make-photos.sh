#!/usr/bin/env bash
# Makes a folder of large photo-like JPEGs for the image benchmarks: distinct
# plasma pictures with grain, plus edited copies of some of them (smaller,
# recompressed, brightened) that a pixel search should pair with their source.
# Usage: bench/make-photos.sh DIR [PICTURES] [WIDTHxHEIGHT] [JOBS]
set -euo pipefail
dir="${1:?usage: make-photos.sh DIR [PICTURES] [WIDTHxHEIGHT] [JOBS]}"
count="${2:-50}"
size="${3:-6000x4000}"
jobs="${4:-2}"
im=convert-im6.q16 # the plain "convert" on PATH is not always ImageMagick
mkdir -p "$dir"
w="${size%x*}"; h="${size#*x}"
copies=$((count / 5))
originals=$((count - copies))

one() {
  local i="$1"
  local f; f=$(printf '%s/photo-%03d.jpg' "$dir" "$i")
  [ -s "$f" ] && return 0
  # A small fractal blown up to full size gives smooth areas; the noise adds grain.
  "$im" -seed "$i" -size "$((w / 8))x$((h / 8))" plasma:fractal -resize "${w}x${h}!" \
        -attenuate 0.3 +noise Gaussian -quality 90 "$f.tmp.jpg" && mv "$f.tmp.jpg" "$f"
}
copy() {
  local i="$1" src
  src=$(printf '%s/photo-%03d.jpg' "$dir" "$i")
  local f; f=$(printf '%s/copy-%03d.jpg' "$dir" "$i")
  [ -s "$f" ] && return 0
  case $((i % 3)) in
    0) "$im" "$src" -resize 50% -quality 80 "$f.tmp.jpg" ;;
    1) "$im" "$src" -modulate 103 -quality 85 "$f.tmp.jpg" ;;
    2) "$im" "$src" -resize 75% -quality 70 "$f.tmp.jpg" ;;
  esac
  mv "$f.tmp.jpg" "$f"
}
export -f one copy
export dir w h im
seq 1 "$originals" | xargs -P "$jobs" -I{} bash -c 'one {}'
seq 1 "$copies" | xargs -P "$jobs" -I{} bash -c 'copy {}'
echo "$dir: $(ls "$dir" | wc -l) pictures"
