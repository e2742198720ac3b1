#!/usr/bin/env bash
# Builds everything and runs every test: the Release build users and packagers make, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, each fuzz target for a bounded time, and the Windows programs
# (64-bit and 32-bit, with the 64-bit unit tests under Wine). Every build here treats warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh

jobs=$(nproc)
fuzz_seconds=${SETUP_FUZZ_SECONDS:-20}

# Runs a build folder's tests (ctest's timeout per test in seconds). A test that fails is run once more on its own,
# to tell a failure of the code from one of a loaded machine (the whole-program tests wait for windows and pages on
# a virtual display): the stage passes only when each failed test then passes, and the log keeps both runs.
run_tests() {
  local dir=$1 timeout=$2
  if (cd "$dir" && ctest -j"$jobs" --output-on-failure --timeout "$timeout"); then
    return 0
  fi
  echo "== failed, run once more on their own:"
  sed 's/^[0-9]*:/   /' "$dir/Testing/Temporary/LastTestsFailed.log"
  (cd "$dir" && ctest --rerun-failed --output-on-failure --timeout "$timeout")
}

echo "== build (build/, Release)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSETUP_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
echo "== tests"
run_tests build 300

echo "== build with sanitizers (build-asan/)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSETUP_SANITIZE=ON -DSETUP_BENCH=OFF -DSETUP_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
echo "== tests under sanitizers"
(export ASAN_OPTIONS=detect_leaks=1 && run_tests build-asan 600)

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
