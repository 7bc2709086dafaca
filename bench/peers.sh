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
#   SCALE=1        with two trees (a small one, then a large one such as
#                  bench/make-many-files.sh makes): how many times longer each
#                  command takes on the second, and its peak memory on both as
#                  bytes per file plus a fixed part
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
if [ -z "${QUILLON_CLI:-}" ]; then
  "$top/scripts/setup" --bench >&2
  QUILLON_BUILD="${QUILLON_BUILD:-$top/build}" "$top/scripts/build" >&2
  QUILLON_CLI="${QUILLON_BUILD:-$top/build}/cli/quillon-cli"
fi
command -v jdupes >/dev/null || { echo "jdupes is missing: scripts/setup --bench" >&2; exit 1; }
[ $# -gt 0 ] || set -- /usr/share /usr/lib

python3 - "$QUILLON_CLI" "${QUILLON_OLD:-}" "${RUNS:-5}" "${NAMES:-0}" "${COLD:-0}" "${SCALE:-0}" "$@" <<'PY'
import os, resource, statistics, subprocess, sys, time

cli, old, runs, names, cold = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4] == "1", sys.argv[5] == "1"
scale = sys.argv[6] == "1"
trees = sys.argv[7:]
read_mb = {}
peak_kb = {}  # command -> largest resident size seen, in KiB
medians = {}  # (tree, command name) -> median seconds of the exact search
exact = ["--max=0", "--never=", "--quiet", "--yes"]

def timed(cmd):
    if cold:
        subprocess.run(["sync"])
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("3\n")
    blocks = resource.getrusage(resource.RUSAGE_CHILDREN).ru_inblock
    start = time.perf_counter()
    child = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, _, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    peak_kb[tuple(cmd)] = max(peak_kb.get(tuple(cmd), 0), usage.ru_maxrss)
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
    for name, value in m.items():
        medians[(tree, name)] = value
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
if scale and len(trees) == 2:
    # Files counted as the search counts them: regular, not empty.
    def files(tree):
        return sum(1 for root, _, names in os.walk(tree) for n in names
                   if os.path.isfile(os.path.join(root, n)) and not os.path.islink(os.path.join(root, n))
                   and os.path.getsize(os.path.join(root, n)) > 0)
    small, large = trees
    n_small, n_large = files(small), files(large)
    print(f"scaling {small} ({n_small} files) -> {large} ({n_large} files):")
    command = {"quillon": lambda t: (cli, *exact, t), "peer": lambda t: ("jdupes", "-r", "-q", t)}
    if old:
        command["old"] = lambda t: (old, *exact, t)
    for name, of in command.items():
        grow = medians[(large, name)] / medians[(small, name)]
        kb_small, kb_large = peak_kb[of(small)], peak_kb[of(large)]
        per_file = (kb_large - kb_small) * 1024 / (n_large - n_small)
        fixed = kb_small * 1024 - per_file * n_small
        print(f"  {name:<8} time x{grow:5.2f}   memory {per_file:6.0f} B/file + {fixed / 2**20:5.1f} MiB"
              f"   (peak {kb_small / 1024:.1f} MiB, {kb_large / 1024:.1f} MiB)", flush=True)
PY
