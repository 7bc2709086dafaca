#!/bin/sh
# Makes COUNT files of SIZE bytes each in FOLDER, every file with other bytes:
# many files of one size that the exact search must tell apart cheaply.
#   bench/make-small-files.sh FOLDER COUNT SIZE
#   hyperfine 'quillon-cli FOLDER'
set -eu
folder=$1
count=$2
size=$3
mkdir -p "$folder"
python3 - "$folder" "$count" "$size" <<'PY'
import os, sys
folder, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for i in range(count):
    # The file number in little-endian bytes, padded: distinct whatever the size.
    body = (i * 2654435761 % (1 << 64)).to_bytes(8, "little")[:size].ljust(size, b"\0")
    with open(os.path.join(folder, "f%07d" % i), "wb") as f:
        f.write(body)
PY
