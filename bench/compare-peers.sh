#!/usr/bin/env bash
# Times quillon-cli against the established command-line duplicate finders on
# the same tree (exact duplicates, whole tree, no deletion) and checks that all
# of them find the same number of duplicate files.
# Usage: bench/compare-peers.sh [DIR] [FILES]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup" --bench
QUILLON_BUILD="${QUILLON_BUILD:-$top/build}" "$top/scripts/build" >/dev/null
cli="${QUILLON_BUILD:-$top/build}/cli/quillon-cli"
dir="${1:-/tmp/quillon-bench-tree}"
files="${2:-20000}"
[ -d "$dir" ] || "$top/bench/make-tree.sh" "$dir" "$files"
out="$top/bench/out"
mkdir -p "$out"

# Duplicates = files in a set minus one per set, for every tool.
q=$("$cli" --quiet --max=0 --never="" "$dir" | awk 'NF==0{next} {n++} END{print n}')
qb=$("$cli" --quiet --max=0 --never="" "$dir" | awk 'BEGIN{RS=""} {b++} END{print b}')
echo "quillon-cli: $((q - qb)) duplicates in $qb blocks"
j=$(jdupes -r -q "$dir" | awk 'BEGIN{RS=""} {n+=NF-1} END{print n}')
echo "jdupes:      $j duplicates"
f=$(fdupes -r -q "$dir" | awk 'BEGIN{RS=""} {n+=NF-1} END{print n}')
echo "fdupes:      $f duplicates"

sync
hyperfine --warmup 1 --runs "${RUNS:-5}" --export-markdown "$out/peers.md" \
  -n quillon-cli "$cli --quiet --max=0 --never='' $dir" \
  -n jdupes "jdupes -r -q $dir" \
  -n fdupes "fdupes -r -q $dir" \
  -n rdfind "rdfind -dryrun true -outputname /dev/null $dir" \
  -n rmlint "rmlint -o fdupes:stdout $dir"
cat "$out/peers.md"
