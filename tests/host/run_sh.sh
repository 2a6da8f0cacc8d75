#!/usr/bin/env bash
# tools/run.sh builds in the repository but runs the program in the folder
# it was called from: a relative -rompath is the caller's, cfg/ and snap/
# land there, and the build's output stays off the standard output.
#   run_sh.sh REPOSITORY TESTSET_ROMPATH
set -uo pipefail
repo=$1
rompath=$2

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
mkdir roms
ln -s "$rompath/gradius2" roms/gradius2
fail() { echo "FAIL: $*"; echo "--- stdout"; head -20 out.txt; echo "--- stderr"; tail -20 err.txt; exit 1; }

(printf 'xOKx'; sleep 6; printf '\033[24~') |
  env -u DISPLAY -u WAYLAND_DISPLAY timeout -s KILL 200 \
    bash "$repo/tools/run.sh" gradius2 -rompath roms -frames_to_run 500 >out.txt 2>err.txt
status=$?
[ "$status" -eq 0 ] || fail "status $status"
[ -s snap/gradius2.png ] || fail "no snapshot in the caller's folder"
[ -f cfg/gradius2.cfg ] || fail "no settings in the caller's folder"
! grep -E -q "ninja|Build files|Configuring|\[[0-9]+/[0-9]+\]" out.txt || fail "build output on stdout"
grep -q "Average FPS" out.txt || fail "the program's own output is missing"
bash "$repo/tools/run.sh" -listfull >list.txt 2>/dev/null || fail "-listfull"
[ "$(head -1 list.txt | cut -c1-5)" = "Name:" ] || fail "-listfull starts with '$(head -1 list.txt)'"
echo PASS
