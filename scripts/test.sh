#!/usr/bin/env bash
# Builds everything and runs every test: the Release build users and packagers make, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, each fuzz target for a bounded time, and the Windows programs
# (64-bit and 32-bit, with the 64-bit unit tests under Wine). Every build here treats warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh

jobs=$(nproc)
fuzz_seconds=${SETUP_FUZZ_SECONDS:-20}

echo "== build (build/, Release)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSETUP_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
echo "== tests"
(cd build && ctest -j"$jobs" --output-on-failure --timeout 300)

echo "== build with sanitizers (build-asan/)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSETUP_SANITIZE=ON -DSETUP_BENCH=OFF -DSETUP_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
echo "== tests under sanitizers"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest -j"$jobs" --output-on-failure --timeout 600)

if ls tests/fuzz/fuzz_*.cpp >/dev/null 2>&1; then
  echo "== fuzz targets (build-fuzz/), ${fuzz_seconds}s each"
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSETUP_FUZZ=ON -DSETUP_WERROR=ON >/dev/null
  cmake --build build-fuzz -j"$jobs"
  for fuzzer in build-fuzz/tests/fuzz/fuzz_*; do
    [ -x "$fuzzer" ] || continue
    name=$(basename "$fuzzer")
    corpus=build-fuzz/corpus/$name
    mkdir -p "$corpus"
    seeds=tests/fuzz/seeds/$name
    [ -d "$seeds" ] || seeds=""
    log=build-fuzz/$name.log
    if "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 "$corpus" $seeds >"$log" 2>&1; then
      echo "-- $name: $(grep -E '^Done [0-9]+ runs' "$log" | tail -n 1)"
    else
      echo "-- $name FAILED:"
      tail -n 40 "$log"
      exit 1
    fi
  done
fi
./scripts/windows.sh
echo "== all tests passed"
