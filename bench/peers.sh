#!/usr/bin/env bash
# Prints how long quillon-cli takes against jdupes on the same trees, as
# ratios, from one alternating run: the commands take turns (warm cache, one
# warm-up each), so that load from other programs hits both alike, and the
# medians are compared.
#
# Usage: bench/peers.sh [DIR...]        (default: /usr/share /usr/lib)
#   RUNS=N         runs per command and tree (default 5)
#   QUILLON_CLI    the binary to time (default: build/cli/quillon-cli, built first)
#   QUILLON_OLD    a second binary timed in the same turns, e.g. the last
#                  commit's, to show before and after in one run
#   NAMES=1        also times the name search at 80 % (--names=80
#                  --no-contents) on each tree, as a multiple of the exact search
#   COLD=1         drops the page cache before every run (needs root); a row
#                  "cold" per tree, with the bytes each command read from the
#                  disk (median MB, from the children's block input count)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
if [ -z "${QUILLON_CLI:-}" ]; then
  "$top/scripts/setup" --bench >&2
  QUILLON_BUILD="${QUILLON_BUILD:-$top/build}" "$top/scripts/build" >&2
  QUILLON_CLI="${QUILLON_BUILD:-$top/build}/cli/quillon-cli"
fi
command -v jdupes >/dev/null || { echo "jdupes is missing: scripts/setup --bench" >&2; exit 1; }
[ $# -gt 0 ] || set -- /usr/share /usr/lib

python3 - "$QUILLON_CLI" "${QUILLON_OLD:-}" "${RUNS:-5}" "${NAMES:-0}" "${COLD:-0}" "$@" <<'PY'
import resource, statistics, subprocess, sys, time

cli, old, runs, names, cold = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4] == "1", sys.argv[5] == "1"
trees = sys.argv[6:]
read_mb = {}
exact = ["--max=0", "--never=", "--quiet", "--yes"]

def timed(cmd):
    if cold:
        subprocess.run(["sync"])
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("3\n")
    blocks = resource.getrusage(resource.RUSAGE_CHILDREN).ru_inblock
    start = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    seconds = time.perf_counter() - start
    # ru_inblock counts 512-byte blocks read from storage (not from the cache).
    read_mb[cmd[0]].append((resource.getrusage(resource.RUSAGE_CHILDREN).ru_inblock - blocks) * 512 / 1e6)
    return seconds

def race(commands):
    """Median seconds per command, the commands taking turns."""
    for cmd in commands.values():
        read_mb[cmd[0]] = []
    if not cold:
        for cmd in commands.values():
            timed(cmd)
    times = {name: [] for name in commands}
    for r in range(runs):
        order = list(commands.items())
        if r % 2:
            order.reverse()
        for name, cmd in order:
            times[name].append(timed(cmd))
    return {name: statistics.median(t) for name, t in times.items()}

print(f"{'tree':<28} {'work':<6} {'quillon':>9} {'peer':>9} {'ratio':>7}" + (f" {'old':>9} {'old ratio':>9}" if old else ""))
for tree in trees:
    commands = {"quillon": [cli, *exact, tree], "peer": ["jdupes", "-r", "-q", tree]}
    if old:
        commands["old"] = [old, *exact, tree]
    m = race(commands)
    row = f"{tree:<28} {'cold' if cold else 'exact':<6} {m['quillon']:9.3f} {m['peer']:9.3f} {m['quillon'] / m['peer']:7.2f}"
    if old:
        row += f" {m['old']:9.3f} {m['old'] / m['peer']:9.2f}"
    if cold:
        row += f"  read MB: quillon {statistics.median(read_mb[cli]):.1f}, peer {statistics.median(read_mb['jdupes']):.1f}"
        if old:
            row += f", old {statistics.median(read_mb[old]):.1f}"
    print(row, flush=True)
    if names:
        # The name search against the exact search of the same binary on the same tree.
        commands = {"quillon": [cli, *exact, "--names=80", "--no-contents", tree], "peer": [cli, *exact, tree]}
        if old:
            commands["old"] = [old, *exact, "--names=80", "--no-contents", tree]
        m = race(commands)
        row = f"{tree:<28} {'names':<6} {m['quillon']:9.3f} {m['peer']:9.3f} {m['quillon'] / m['peer']:7.2f}"
        if old:
            row += f" {m['old']:9.3f} {m['old'] / m['peer']:9.2f}"
        print(row + "  (peer = its exact search)", flush=True)
PY
