#!/usr/bin/env bash
# Builds a tree of many small files for the scaling and memory benchmarks:
# folders of 1000 files, sizes around 700 bytes (up to 64 KiB), a quarter of
# the files exact duplicates and some of equal size that differ late.
# The same seed gives the same first files, so a tree of 100,000 files is the
# start of one of 1,000,000.
# Usage: bench/make-many-files.sh DIR COUNT
set -euo pipefail
dir="$1"
count="$2"
rm -rf "$dir"
mkdir -p "$dir"
python3 - "$dir" "$count" <<'PY'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(7)
originals = []
folder = None
for n in range(count):
    if n % 1000 == 0:
        folder = os.path.join(root, f"p{n // 100000:02}", f"f{n // 1000 % 100:02}")
        os.makedirs(folder, exist_ok=True)
    roll = rng.random()
    if originals and roll < 0.25:
        data = rng.choice(originals)
    elif originals and roll < 0.32:
        base = rng.choice(originals)
        data = base[:-1] + bytes([base[-1] ^ 1])
    else:
        data = rng.randbytes(min(int(rng.lognormvariate(6.5, 1.2)) + 1, 65536))
        if len(originals) < 50000:
            originals.append(data)
        else:
            originals[rng.randrange(len(originals))] = data
    fd = os.open(os.path.join(folder, f"item{n:07}.bin"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    os.write(fd, data)
    os.close(fd)
PY
echo "$(find "$dir" -type f | wc -l) files, $(du -sh "$dir" | cut -f1)"
