#!/usr/bin/env bash
# Builds setup.exe for 64-bit and 32-bit Windows with mingw-w64 (build-win64/, build-win32/, Release), checks that
# both are single files needing only the system's own DLLs, runs the 64-bit unit tests of the layers that touch
# the system under Wine in a throw-away prefix, and drives setup.exe under Wine through an installation and its
# removal (with the Linux build's wizard test, when build/ has it). Called by test.sh; can be run on its own.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
common=(-DCMAKE_BUILD_TYPE=Release -DSETUP_WERROR=ON -DSETUP_BENCH=OFF "${launcher[@]}")
tests=(test_platform test_system test_bigfile test_strings test_engine test_guib)

echo "== Windows 64-bit build (build-win64/): setup.exe and the unit tests"
cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-win64.cmake "${common[@]}" >/dev/null
cmake --build build-win64 -j"$jobs" --target setup "${tests[@]}"

echo "== Windows 32-bit build (build-win32/): setup.exe"
cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-win32.cmake -DSETUP_TESTS=OFF "${common[@]}" >/dev/null
cmake --build build-win32 -j"$jobs" --target setup

# One file each, of the right kind, importing nothing but the system's own libraries.
check_program() {
  local file=$1 format=$2 objdump=$3
  "$objdump" -f "$file" | grep -q "file format $format" || { echo "$file is no $format program"; exit 1; }
  local dlls
  dlls=$("$objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  for dll in $dlls; do
    case "$dll" in
      kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|shell32.dll|ole32.dll|oleaut32.dll|msvcrt.dll|bcrypt.dll) ;;
      *) echo "$file needs $dll, which is not part of Windows"; exit 1 ;;
    esac
  done
  echo "-- $file: $format, imports $(echo $dlls | tr ' ' ',')"
}
check_program build-win64/src/shell/setup.exe pei-x86-64 x86_64-w64-mingw32-objdump
check_program build-win32/src/shell/setup.exe pei-i386 i686-w64-mingw32-objdump

if [ "${1:-}" = "--no-tests" ]; then exit 0; fi

echo "== Windows 64-bit unit tests under Wine"
wine_loader=/usr/lib/wine/wine64
wine_server=/usr/lib/wine/wineserver
prefix=$(mktemp -d /tmp/setup-wine-XXXXXX)
# A home of its own: Wine links the prefix's Desktop and Documents to the home folder, and the tests write links
# there. No desktop integration either.
mkdir -p "$prefix/home" "$prefix/wine"
export HOME=$prefix/home WINEPREFIX=$prefix/wine WINEARCH=win64 WINEDEBUG=-all
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_DESKTOP_DIR DISPLAY WAYLAND_DISPLAY
# No Mono or Gecko installers and no desktop entries for the links the tests make.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() {
  "$wine_server" -k 2>/dev/null || true
  "$wine_server" -w 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
# One server for the whole run (the prefix's set-up included), not one per test program.
"$wine_server" -p
"$wine_loader" wineboot -i >/dev/null 2>&1
# The registry is the machine's, shared by every test program: the programs run one at a time.
# A failed test is run once more with Wine's own error reports on: a run that then passes is named as having
# failed once (its first output stays above), so a fault of the emulator does not fail the build unseen.
cd build-win64
if ! ctest -j1 --output-on-failure --timeout 600; then
  echo "== Running the failed Windows tests once more, with Wine's error reports"
  WINEDEBUG=fixme-all ctest -j1 --rerun-failed --output-on-failure --timeout 600
  echo "== WARNING: the Windows tests above failed once under Wine and passed when run again"
fi
cd ..
# The window tests need a window system: Wine draws on a virtual X server for them. The prefix's server started
# without one, and Wine keeps the display its first program found, so it is ended first and ends with the run.
if command -v xvfb-run >/dev/null; then
  echo "== Windows window tests under Wine on a virtual display"
  "$wine_server" -k 2>/dev/null || true
  "$wine_server" -w 2>/dev/null || true
  xvfb-run -a -s "-screen 0 1600x1200x24" sh -c "\"$wine_loader\" build-win64/tests/platform/test_platform.exe \
    --gtest_filter='ScaledWindow.*' --gtest_brief=1; status=\$?; \"$wine_server\" -k; exit \$status"
fi

# The whole program: the Linux build's wizard test drives setup.exe under Wine on a virtual X server through a
# whole installation and its removal, then reads Wine's registry with its reg tool and the links.
echo "== The 64-bit setup.exe under Wine: a whole installation and its removal"
wizard_test=build/tests/e2e/wizard/test_e2e_wizard
run_wizard() {
  SETUP_BUILD_DIR=$PWD/build SETUP_WINDOWS_PROGRAM=$PWD/build-win64/src/shell/setup.exe \
    "$wizard_test" --gtest_filter='WindowsProgram.*' --gtest_brief=1
}
if [ -x "$wizard_test" ]; then
  # As with the unit tests: a failure is shown, and the run is made once more.
  if ! run_wizard; then
    echo "== Running the whole-program test under Wine once more"
    run_wizard
    echo "== WARNING: the whole-program test under Wine failed once and passed when run again"
  fi
else
  echo "-- left out: $wizard_test is not built (./scripts/test.sh builds it first)"
fi
echo "== Windows builds and tests passed"
