#!/usr/bin/env bash
# Builds everything, makes the demo distribution and starts the setup from it, in a throw-away prefix so the demo
# never touches your real one.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh --no-test

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"

demo=$PWD/demo
prefix=$(mktemp -d /tmp/setup-demo-prefix-XXXXXX)
if [ -x build/tools/mkmedia/mkmedia ]; then
  rm -rf "$demo/media"
  build/tools/mkmedia/mkmedia "$demo/media"
  media=$demo/media
else
  mkdir -p "$demo/media"
  cp build/src/shell/setup "$demo/media/setup"
  media=$demo/media
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: run this from a desktop session (or under xvfb-run to try it headless)." >&2
  rm -rf "$prefix"
  exit 1
fi
echo "Demo prefix: $prefix (removed when the setup ends)"
status=0
(cd "$media" && WINEPREFIX="$prefix" ./setup "$@") || status=$?
rm -rf "$prefix"
exit $status
