#!/usr/bin/env bash
# The main job's speed beside the usual tools, in one run, on a mixed tree made from files of this machine
# (/usr/lib, /usr/include, /usr/share/doc): packing (`cbftool pack --method lzw`) against `compress` and `gzip -6`
# on a tar of the same tree, archive sizes, decoding (`cbftool verify`) against `uncompress` and `gzip -dc`,
# extracting against `tar -xzf`, and the copy worker against decode-only (`bench_engine`). A tool that is missing
# is named and its column skipped; nothing is installed (`compress` is the ncompress package).
# Usage: bench/bench_pack.sh [BUILD_DIR]   (default build/; bench_engine needs -DSETUP_BENCH=ON)
# Environment: BENCH_PACK_MB (tree size, default 250), BENCH_PACK_JOBS (default 2), BENCH_PACK_REPEAT (runs per
# figure, the fastest kept; default 3), BENCH_ENGINE_MB (bench_engine's disk, default its own).
set -euo pipefail
build=${1:-build}
tool=$build/tools/cbftool/cbftool
engine=$build/bench/bench_engine
megabytes=${BENCH_PACK_MB:-250}
jobs=${BENCH_PACK_JOBS:-2}
repeat=${BENCH_PACK_REPEAT:-3}
[ -x "$tool" ] || { echo "no $tool: build the cbftool target first" >&2; exit 1; }
have() { command -v "$1" >/dev/null 2>&1 || { echo "($1 is not installed: its column is skipped)"; return 1; }; }
has_compress=0 has_gzip=0 has_tar=0
have compress && have uncompress && has_compress=1
have gzip && has_gzip=1
have tar && has_tar=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The tree: from each source folder its share of the size, in the order find gives, regular files only, without
# names an archive cannot hold (a backslash or newline, or two names that differ only in case).
echo "making a tree of about $megabytes MB ..."
tree=$work/tree
mkdir -p "$tree"
budget=$((megabytes * 1024 * 1024))
for share in /usr/lib:60 /usr/include:20 /usr/share/doc:20; do
    source=${share%%:*}
    [ -d "$source" ] || continue
    find "$source" -type f -size -64M -printf '%s\t%p\n' 2>/dev/null |
        awk -F'\t' -v limit=$((budget * ${share##*:} / 100)) '
            index($2, "\\") { next }
            { key = tolower($2); if (key in seen) next; seen[key] = 1 }
            total + $1 > limit { next }
            { total += $1; print $2 }' |
        while IFS= read -r file; do
            mkdir -p "$tree$(dirname "$file")"
            cp "$file" "$tree$file" 2>/dev/null || true
        done
done
raw=$(du -sb "$tree" | cut -f1)
files=$(find "$tree" -type f | wc -l)
( cd "$work" && tar -cf tree.tar tree )

# Runs a command `repeat` times; prints the fastest wall time and that run's CPU time (user + system), in seconds.
TIMEFORMAT='%R %U %S'
measure() {
    local best="" line wall cpu
    for _ in $(seq "$repeat"); do
        line=$({ time "$@" >/dev/null 2>&1; } 2>&1 | tail -1)
        wall=$(echo "$line" | awk '{print $1}')
        cpu=$(echo "$line" | awk '{printf "%.2f", $2 + $3}')
        if [ -z "$best" ] || awk -v a="$wall" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then best="$wall $cpu"; fi
    done
    echo "$best"
}
pack_jobs() { "$tool" pack --method lzw --jobs "$1" "$work/tree.cbf" "$tree"; }
pack_gzip() { gzip -6 -c "$work/tree.tar" >"$work/tree.tar.gz"; }
pack_compress() { compress -c "$work/tree.tar" >"$work/tree.tar.Z"; }
extract_cbf() { rm -rf "$work/out" && "$tool" extract "$work/tree.cbf" "$work/out"; }
extract_tar() { rm -rf "$work/out" && mkdir "$work/out" && tar -xzf "$work/tree.tar.gz" -C "$work/out"; }

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "measuring (fastest of $repeat runs each) ..."
p1=$(measure pack_jobs 1)
pn=$(measure pack_jobs "$jobs")
cbf_size=$(stat -c %s "$work/tree.cbf")
verify=$(measure "$tool" verify "$work/tree.cbf")
extract=$(measure extract_cbf)
pz="- -" pg="- -" z_size=- g_size=- dz="- -" dg="- -" xt="- -"
if [ $has_compress = 1 ]; then
    pz=$(measure pack_compress)
    z_size=$(stat -c %s "$work/tree.tar.Z")
    dz=$(measure uncompress -c "$work/tree.tar.Z")
fi
if [ $has_gzip = 1 ]; then
    pg=$(measure pack_gzip)
    g_size=$(stat -c %s "$work/tree.tar.gz")
    dg=$(measure gzip -dc "$work/tree.tar.gz")
    [ $has_tar = 1 ] && xt=$(measure extract_tar)
fi
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

mb() { [ "$1" = - ] && echo - || awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
wall() { echo "${1%% *}"; }
cpu() { echo "${1##* }"; }
echo
echo "tree: $files files, $(mb "$raw") MB; $(nproc) cores; load average $load_before before, $load_after after"
printf '%-22s %16s %16s %16s %16s\n' "" "cbftool -j$jobs" "cbftool -j1" compress "gzip -6"
printf '%-22s %16s %16s %16s %16s\n' "pack wall s" "$(wall "$pn")" "$(wall "$p1")" "$(wall "$pz")" "$(wall "$pg")"
printf '%-22s %16s %16s %16s %16s\n' "pack cpu s" "$(cpu "$pn")" "$(cpu "$p1")" "$(cpu "$pz")" "$(cpu "$pg")"
printf '%-22s %16s %16s %16s %16s\n' "archive MB" "$(mb "$cbf_size")" "$(mb "$cbf_size")" "$(mb "$z_size")" \
    "$(mb "$g_size")"
printf '%-22s %16s %16s %16s %16s\n' "" "cbftool verify" "" uncompress "gzip -dc"
printf '%-22s %16s %16s %16s %16s\n' "decode wall s" "$(wall "$verify")" "" "$(wall "$dz")" "$(wall "$dg")"
printf '%-22s %16s %16s %16s %16s\n' "decode cpu s" "$(cpu "$verify")" "" "$(cpu "$dz")" "$(cpu "$dg")"
printf '%-22s %16s %16s %16s %16s\n' "" "cbftool extract" "" "" "tar -xzf"
printf '%-22s %16s %16s %16s %16s\n' "extract wall s" "$(wall "$extract")" "" "" "$(wall "$xt")"
printf '%-22s %16s %16s %16s %16s\n' "extract cpu s" "$(cpu "$extract")" "" "" "$(cpu "$xt")"
if [ $has_compress = 1 ]; then
    awk -v a="$(wall "$pz")" -v b="$(wall "$pn")" 'BEGIN { printf "pack -j'"$jobs"' against compress: %.2fx faster in wall time\n", a / b }'
fi

if [ -x "$engine" ]; then
    echo
    echo "copy worker against decode-only (bench_engine, progress on, LZW disk):"
    out=$("$engine" --benchmark_filter='BM_DecodeOnly|BM_WorkerCopy/progress:1/lzw:1' 2>/dev/null)
    echo "$out" | grep -E '^BM_'
    echo "$out" | awk '
        function rate(field, value) {
            value = substr(field, index(field, "=") + 1) + 0
            if (field ~ /k\/s$/) value *= 1e-3
            if (field ~ /G\/s$/) value *= 1e3
            return value
        }
        /^BM_DecodeOnly/ { for (i = 1; i <= NF; ++i) if ($i ~ /^bytes_per_second=/) d = rate($i) }
        /^BM_WorkerCopy/ { for (i = 1; i <= NF; ++i) if ($i ~ /^bytes_per_second=/) w = rate($i) }
        END { if (d > 0) printf "copy worker / decode-only: %.2f\n", w / d }'
else
    echo "(no $engine: configure with -DSETUP_BENCH=ON and build bench_engine for the copy worker row)"
fi
