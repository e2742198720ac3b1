#!/usr/bin/env bash
# Compression ratio of `cbftool pack --method lzw` beside `gzip -6` on a mixed corpus taken from this machine:
# text, program files, and images (PNG as found, and the same pictures as uncompressed BMP when ImageMagick's
# `convert` is there, the way skin images are usually shipped).
# Usage: bench/bench_bigfile_ratio.sh [BUILD_DIR]   (default build/)
set -euo pipefail
build=${1:-build}
tool=$build/tools/cbftool/cbftool
[ -x "$tool" ] || { echo "no $tool: build the cbftool target first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/text" "$work/binaries" "$work/images"
set +o pipefail  # `head` ends the searches early
cp /usr/share/common-licenses/* "$work/text/" 2>/dev/null || true
find /usr/share/doc -name 'changelog*' -size +20k ! -name '*.gz' 2>/dev/null | head -20 |
    while read -r f; do cp "$f" "$work/text/$(echo "$f" | tr / _)"; done
for f in /usr/bin/gdb /usr/bin/cmake /usr/bin/bash /usr/bin/ls /usr/bin/tar; do
    [ -f "$f" ] && cp "$f" "$work/binaries/"
done
find /usr/share -name '*.png' -size +8k 2>/dev/null | head -30 | while read -r f; do
    base=$(echo "$f" | tr / _)
    cp "$f" "$work/images/$base"
    if command -v convert >/dev/null; then convert "$f" "BMP3:$work/images/$base.bmp" 2>/dev/null || true; fi
done

set -o pipefail
printf '%-10s %12s %12s %8s %12s %8s\n' class bytes lzw ratio gzip-6 ratio
for class in text binaries images all; do
    folder=$work/$class
    [ "$class" = all ] && folder=$work
    [ -n "$(find "$folder" -type f -not -name '*.cbf' | head -1)" ] || continue
    bytes=$(find "$folder" -type f -not -name '*.cbf' -printf '%s\n' | awk '{s+=$1} END {print s}')
    "$tool" pack --method lzw "$work/$class.cbf.tmp" "$folder" >/dev/null
    lzw=$("$tool" list "$work/$class.cbf.tmp" | tail -1 | awk '{print $2}')
    rm -f "$work/$class.cbf.tmp"
    gz=$(find "$folder" -type f -not -name '*.cbf*' -print0 | xargs -0 -n1 sh -c 'gzip -6 -c "$0" | wc -c' |
        awk '{s+=$1} END {print s}')
    printf '%-10s %12d %12d %8.3f %12d %8.3f\n' "$class" "$bytes" "$lzw" "$(echo "$lzw/$bytes" | bc -l)" "$gz" \
        "$(echo "$gz/$bytes" | bc -l)"
done
