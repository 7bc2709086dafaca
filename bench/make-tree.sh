#!/usr/bin/env bash
# Builds a benchmark tree: many small and medium files in nested folders, a
# share of them duplicated, plus files of equal size that differ (late, so that
# the quick checksum cannot tell them apart) and some large files.
# Usage: bench/make-tree.sh DIR [FILES]
set -euo pipefail
dir="$1"
files="${2:-20000}"
rm -rf "$dir"
mkdir -p "$dir"
python3 - "$dir" "$files" <<'PY'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(42)
folders = [os.path.join(root, f"d{i:03}", f"s{j:02}") for i in range(60) for j in range(8)]
for f in folders:
    os.makedirs(f, exist_ok=True)
originals = []
for n in range(count):
    folder = rng.choice(folders)
    roll = rng.random()
    if originals and roll < 0.25:
        data = rng.choice(originals)                       # an exact duplicate
    elif originals and roll < 0.32:
        base = rng.choice(originals)
        data = base[:-1] + bytes([base[-1] ^ 1])           # same size, last byte differs
    else:
        size = int(rng.lognormvariate(9.0, 1.6)) + 1      # median ~8 KB, long tail
        size = min(size, 8 * 1024 * 1024)
        data = rng.randbytes(size)
        originals.append(data)
    with open(os.path.join(folder, f"file{n:06}.dat"), "wb") as out:
        out.write(data)
for k in range(6):                                          # large files, two of them equal
    data = rng.randbytes(64 * 1024 * 1024) if k < 5 else None
    path = os.path.join(root, f"large{k}.bin")
    if data is None:
        os.link(os.path.join(root, "large0.bin"), path + ".tmp")
        with open(os.path.join(root, "large0.bin"), "rb") as src, open(path, "wb") as dst:
            dst.write(src.read())
        os.unlink(path + ".tmp")
    else:
        with open(path, "wb") as out:
            out.write(data)
PY
echo "$(find "$dir" -type f | wc -l) files, $(du -sh "$dir" | cut -f1)"
