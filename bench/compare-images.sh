#!/usr/bin/env bash
# Times the pixel search of quillon-cli against findimagedupes on the same
# folder of large photo-like JPEGs (made by bench/make-photos.sh) and reports
# pictures per second, the ratio and the peak memory of both. Both tools get
# the whole folder from a warm page cache; quillon-cli uses its helper threads
# for fingerprints, findimagedupes runs as Debian ships it.
# Usage: bench/compare-images.sh [DIR] [PICTURES] [WIDTHxHEIGHT]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup" --bench
build="${QUILLON_BUILD:-$top/build}"
QUILLON_BUILD="$build" "$top/scripts/build" >/dev/null
cli="$build/cli/quillon-cli"
dir="${1:-/tmp/quillon-photos}"
count="${2:-50}"
size="${3:-6000x4000}"
[ "$(ls "$dir" 2>/dev/null | wc -l)" -ge "$count" ] || "$top/bench/make-photos.sh" "$dir" "$count" "$size"
out="$top/bench/out"
mkdir -p "$out"
pictures=$(ls "$dir" | wc -l)
cat "$dir"/* >/dev/null # warm the page cache for both

# One timed run each: wall seconds and peak resident memory from GNU time.
measure() { # name, command...
  local name="$1"; shift
  /usr/bin/time -f "%e %M %U %S" -o "$out/$name.time" "$@" >"$out/$name.out" 2>"$out/$name.err" || true
  read -r secs kb user sys <"$out/$name.time"
  echo "$name $secs $kb $(awk -v u="$user" -v s="$sys" 'BEGIN{print u+s}')"
}
runs="${RUNS:-3}"
best() { # name, command...: the fastest of $runs runs
  local name="$1"; shift
  local line bestline="" 
  for _ in $(seq "$runs"); do
    line=$(measure "$name" "$@")
    if [ -z "$bestline" ] || awk -v a="$line" -v b="$bestline" 'BEGIN{split(a,x," ");split(b,y," ");exit !(x[2]<y[2])}'; then
      bestline="$line"
    fi
  done
  echo "$bestline"
}
q=$(best quillon "$cli" --pixels --contents=90 --quiet --max=0 "$dir")
f=$(best findimagedupes findimagedupes -t 90% "$dir")

read -r _ qs qkb qcpu <<<"$q"
read -r _ fs fkb fcpu <<<"$f"
qpairs=$(awk 'BEGIN{RS=""} {n+=NF-1} END{print n+0}' "$out/quillon.out")
fpairs=$(awk '{n+=NF-1} END{print n+0}' "$out/findimagedupes.out")
{
  echo "# Pixel search on $pictures pictures of $size ($dir)"
  echo
  echo "| tool | seconds | pictures/s | CPU seconds | peak memory | duplicates reported |"
  echo "|---|---|---|---|---|---|"
  awk -v s="$qs" -v c="$qcpu" -v k="$qkb" -v n="$pictures" -v d="$qpairs" 'BEGIN{printf "| quillon-cli --pixels --contents=90 | %.2f | %.2f | %.2f | %.0f MB | %d |\n", s, n/s, c, k/1024, d}'
  awk -v s="$fs" -v c="$fcpu" -v k="$fkb" -v n="$pictures" -v d="$fpairs" 'BEGIN{printf "| findimagedupes -t 90%% | %.2f | %.2f | %.2f | %.0f MB | %d |\n", s, n/s, c, k/1024, d}'
  echo
  awk -v q="$qs" -v f="$fs" 'BEGIN{printf "Throughput ratio (quillon-cli / findimagedupes): %.2f x\n", f/q}'
  awk -v q="$qcpu" -v f="$fcpu" 'BEGIN{printf "CPU time ratio (findimagedupes / quillon-cli): %.2f x\n", f/q}'
} | tee "$out/images.md"
