#!/usr/bin/env bash
# Builds the setup and mkmedia (nothing else: no tests, no benchmarks) in build-demo/, makes the demo distribution
# with `mkmedia demo` in build-demo/demo-media/ and starts the setup from it in a throw-away prefix, so the demo
# never touches your real one. Arguments are passed on to mkmedia demo (for instance --small).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh --no-test

build=$PWD/build-demo
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSETUP_TESTS=OFF -DSETUP_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target setup mkmedia

media=$build/demo-media
rm -rf "$media"
"$build/tools/mkmedia/mkmedia" demo "$@" --program "$build/src/shell/setup" "$media"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: run this from a desktop session (or under xvfb-run to try it headless)." >&2
  echo "The demo media are in $media." >&2
  exit 1
fi
prefix=$(mktemp -d /tmp/setup-demo-prefix-XXXXXX)
echo "Demo prefix: $prefix (removed when the setup ends)"
status=0
(cd "$media" && WINEPREFIX="$prefix" ./setup) || status=$?
rm -rf "$prefix"
exit $status
