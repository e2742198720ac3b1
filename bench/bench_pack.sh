#!/usr/bin/env bash
# The main job's speed beside the usual tools, in one run, on two mixed trees made from files of this machine:
# "lib", from /usr/lib, /usr/include and /usr/share/doc (many libraries, none larger than 64 MB), and "big", the
# C++ headers of /usr/include/c++, the largest shared library of /usr/lib/x86_64-linux-gnu (about 100 MB: one file
# larger than what packing reads ahead) and /usr/share/doc. On each: packing (`cbftool pack --method lzw`) with
# BENCH_PACK_JOBS jobs and with one against `compress` and `gzip -6` on a tar of the same tree, archive sizes (the
# archives of any number of jobs must be the same bytes); on the first also decoding (`cbftool verify`) against
# `uncompress` and `gzip -dc` and extracting against `tar -xzf`; then the copy worker against one-thread
# decode-only (`bench_engine`). A tool that is missing is named and its column skipped; nothing is installed
# (`compress` is the ncompress package).
# Usage: bench/bench_pack.sh [BUILD_DIR]   (default build/; bench_engine needs -DSETUP_BENCH=ON)
# Environment: BENCH_PACK_MB (size of "lib", default 250), BENCH_PACK_JOBS (default 2), BENCH_PACK_REPEAT (runs
# per figure, the fastest kept; default 3), BENCH_PACK_TREES (default "lib big"), BENCH_ENGINE_MB (bench_engine's
# disk, default its own).
set -euo pipefail
build=${1:-build}
tool=$build/tools/cbftool/cbftool
engine=$build/bench/bench_engine
megabytes=${BENCH_PACK_MB:-250}
jobs=${BENCH_PACK_JOBS:-2}
repeat=${BENCH_PACK_REPEAT:-3}
trees=${BENCH_PACK_TREES:-lib big}
[ -x "$tool" ] || { echo "no $tool: build the cbftool target first" >&2; exit 1; }
have() { command -v "$1" >/dev/null 2>&1 || { echo "($1 is not installed: its column is skipped)"; return 1; }; }
has_compress=0 has_gzip=0 has_tar=0
have compress && have uncompress && has_compress=1
have gzip && has_gzip=1
have tar && has_tar=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Copies the files `find` lists on standard input (size, tab, path) below $1, regular files only, without names an
# archive cannot hold (a backslash, or two names that differ only in case), up to $2 bytes.
copy_listed() {
    local into=$1 limit=$2
    awk -F'\t' -v limit="$limit" '
        index($2, "\\") { next }
        { key = tolower($2); if (key in seen) next; seen[key] = 1 }
        total + $1 > limit { next }
        { total += $1; print $2 }' |
        while IFS= read -r file; do
            mkdir -p "$into$(dirname "$file")"
            cp "$file" "$into$file" 2>/dev/null || true
        done
}

# "lib": from each source folder its share of the size, in the order find gives.
make_lib() {
    local tree=$1 budget=$((megabytes * 1024 * 1024))
    for share in /usr/lib:60 /usr/include:20 /usr/share/doc:20; do
        local source=${share%%:*}
        [ -d "$source" ] || continue
        find "$source" -type f -size -64M -printf '%s\t%p\n' 2>/dev/null | copy_listed "$tree" $((budget * ${share##*:} / 100))
    done
}

# "big": the C++ headers, the largest shared library and the documentation, whole.
make_big() {
    local tree=$1 unlimited=$((1 << 40))
    find /usr/include/c++ -type f -printf '%s\t%p\n' 2>/dev/null | copy_listed "$tree" $unlimited
    find /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -name '*.so*' -printf '%s\t%p\n' 2>/dev/null | sort -n |
        tail -1 | copy_listed "$tree" $unlimited
    find /usr/share/doc -type f -printf '%s\t%p\n' 2>/dev/null | copy_listed "$tree" $unlimited
}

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
mb() { [ "$1" = - ] && echo - || awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
wall() { echo "${1%% *}"; }
cpu() { echo "${1##* }"; }
row() { printf '%-22s %16s %16s %16s %16s\n' "$@"; }

# Measures one tree; the first one measured also gets the decoding and extracting rows.
bench_tree() {
    local name=$1 first=$2 dir=$work/$1
    local tree=$dir/tree
    mkdir -p "$tree"
    echo "making the tree \"$name\" ..."
    "make_$name" "$tree"
    local raw files
    raw=$(du -sb "$tree" | cut -f1)
    files=$(find "$tree" -type f | wc -l)
    ( cd "$dir" && tar -cf tree.tar tree )
    pack_jobs() { "$tool" pack --method lzw --jobs "$1" "$dir/tree$1.cbf" "$tree"; }
    pack_gzip() { gzip -6 -c "$dir/tree.tar" >"$dir/tree.tar.gz"; }
    pack_compress() { compress -c "$dir/tree.tar" >"$dir/tree.tar.Z"; }
    extract_cbf() { rm -rf "$dir/out" && "$tool" extract "$dir/tree1.cbf" "$dir/out"; }
    extract_tar() { rm -rf "$dir/out" && mkdir "$dir/out" && tar -xzf "$dir/tree.tar.gz" -C "$dir/out"; }

    local load_before load_after
    load_before=$(cut -d' ' -f1-3 /proc/loadavg)
    echo "measuring (fastest of $repeat runs each) ..."
    local p1 pn cbf_size same verify="- -" extract="- -"
    p1=$(measure pack_jobs 1)
    pn=$(measure pack_jobs "$jobs")
    cbf_size=$(stat -c %s "$dir/tree1.cbf")
    same=$(cmp -s "$dir/tree1.cbf" "$dir/tree$jobs.cbf" && echo "the same bytes" || echo "DIFFERENT BYTES")
    if [ "$first" = 1 ]; then
        verify=$(measure "$tool" verify "$dir/tree1.cbf")
        extract=$(measure extract_cbf)
    fi
    local pz="- -" pg="- -" z_size=- g_size=- dz="- -" dg="- -" xt="- -"
    if [ $has_compress = 1 ]; then
        pz=$(measure pack_compress)
        z_size=$(stat -c %s "$dir/tree.tar.Z")
        [ "$first" = 1 ] && dz=$(measure uncompress -c "$dir/tree.tar.Z")
    fi
    if [ $has_gzip = 1 ]; then
        pg=$(measure pack_gzip)
        g_size=$(stat -c %s "$dir/tree.tar.gz")
        if [ "$first" = 1 ]; then
            dg=$(measure gzip -dc "$dir/tree.tar.gz")
            [ $has_tar = 1 ] && xt=$(measure extract_tar)
        fi
    fi
    load_after=$(cut -d' ' -f1-3 /proc/loadavg)

    echo
    echo "tree \"$name\": $files files, $(mb "$raw") MB; $(nproc) cores; load average $load_before before, $load_after after"
    row "" "cbftool -j$jobs" "cbftool -j1" compress "gzip -6"
    row "pack wall s" "$(wall "$pn")" "$(wall "$p1")" "$(wall "$pz")" "$(wall "$pg")"
    row "pack cpu s" "$(cpu "$pn")" "$(cpu "$p1")" "$(cpu "$pz")" "$(cpu "$pg")"
    row "archive MB" "$(mb "$cbf_size")" "$(mb "$cbf_size")" "$(mb "$z_size")" "$(mb "$g_size")"
    if [ "$first" = 1 ]; then
        row "" "cbftool verify" "" uncompress "gzip -dc"
        row "decode wall s" "$(wall "$verify")" "" "$(wall "$dz")" "$(wall "$dg")"
        row "decode cpu s" "$(cpu "$verify")" "" "$(cpu "$dz")" "$(cpu "$dg")"
        row "" "cbftool extract" "" "" "tar -xzf"
        row "extract wall s" "$(wall "$extract")" "" "" "$(wall "$xt")"
        row "extract cpu s" "$(cpu "$extract")" "" "" "$(cpu "$xt")"
    fi
    awk -v a="$(wall "$p1")" -v b="$(wall "$pn")" \
        'BEGIN { printf "pack -j'"$jobs"' against -j1: %.2fx faster in wall time\n", a / b }'
    if [ $has_compress = 1 ]; then
        awk -v a="$(wall "$pz")" -v b="$(wall "$pn")" \
            'BEGIN { printf "pack -j'"$jobs"' against compress: %.2fx faster in wall time\n", a / b }'
    fi
    echo "archives of -j1 and -j$jobs: $same"
    rm -rf "$dir"
}

first=1
for name in $trees; do
    case $name in
        lib | big) bench_tree "$name" $first ;;
        *) echo "no tree \"$name\" (lib, big)" >&2; exit 1 ;;
    esac
    first=0
    echo
done

if [ -x "$engine" ]; then
    echo "copy worker against one-thread decode-only (bench_engine, progress on, LZW disks):"
    out=$("$engine" --benchmark_color=false --benchmark_filter='BM_DecodeOnly|BM_WorkerCopy/progress:1/disk:[13]' 2>/dev/null)
    echo "$out" | grep -E '^BM_|^copy worker'
else
    echo "(no $engine: configure with -DSETUP_BENCH=ON and build bench_engine for the copy worker rows)"
fi
