#!/usr/bin/env bash
# Without a display (DISPLAY and WAYLAND_DISPLAY unset, no ZYLA_HEADLESS)
# the program runs headless by itself: the README's piped example, run on a
# terminal of its own, leaves the snapshot, ends with status 0, prints no
# SDL sound or display probe lines, and gives the terminal back as it was.
# With "unreached", DISPLAY names an X display that no server answers (and
# XDG_RUNTIME_DIR is unset, which SDL's Wayland probe complains of): the
# same, and one line says that the run has no window.
#   no_display.sh ZYLA ROMPATH [unreached]
set -uo pipefail
zyla=$1
rompath=$2
mode=${3:-}

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
fail() { echo "FAIL: $*"; echo "--- terminal"; cat tty.txt; echo "--- stderr"; head -40 err.txt; exit 1; }

# The terminal's settings before and after, the run between them; the run's
# standard error goes to a file, its standard output to the terminal.
cat >run.sh <<EOF
stty -g
ulimit -f 20480
(printf 'xOKx'; sleep 8; printf '\033[24~') |
  timeout -s KILL 60 "$zyla" gradius2 -rompath "$rompath" -frames_to_run 700 2>err.txt
echo "status \$?"
stty -g
EOF
display=()
if [ "$mode" = unreached ]; then
  # A display number that no server has taken (Xvfb picks the lowest free).
  n=4242
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  display=(DISPLAY=":$n")
  # SDL's display probe leaves the system's D-Bus library its blocks
  here=$(cd "$(dirname "$0")" && pwd)
  export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/../support/lsan_x11.supp"
fi
env -u DISPLAY -u WAYLAND_DISPLAY -u ZYLA_HEADLESS -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER \
  -u XDG_RUNTIME_DIR "${display[@]}" \
  /usr/bin/python3 - "$dir/run.sh" >tty.txt <<'EOF'
import os, pty, sys
pid, fd = pty.fork()
if pid == 0:
    os.execv("/bin/bash", ["bash", sys.argv[1]])
out = b""
while True:
    try:
        chunk = os.read(fd, 4096)
    except OSError:
        break
    if not chunk:
        break
    out += chunk
os.waitpid(pid, 0)
sys.stdout.write(out.decode(errors="replace").replace("\r", ""))
EOF

status=$(sed -n 's/^status //p' tty.txt)
[ "$status" = 0 ] || fail "exit status '$status'"
[ -s snap/gradius2.png ] || fail "no snapshot"
before=$(sed -n 1p tty.txt)
after=$(tail -1 tty.txt)
[ -n "$before" ] && [ "$before" = "$after" ] || fail "terminal settings changed: $before -> $after"
if grep -E -i "XDG_RUNTIME_DIR|ALSA|sound device|pulse|wayland" err.txt tty.txt; then
  fail "SDL probe lines on the terminal"
fi
told=$(grep -c "running without a window" err.txt tty.txt | awk -F: '{ n += $2 } END { print n }')
if [ "$mode" = unreached ]; then
  [ "$told" = 1 ] || fail "the missing window told $told times"
  grep -qx "no display at ${display[0]#DISPLAY=}: running without a window" err.txt ||
    fail "no line that the display at ${display[0]#DISPLAY=} is not reached"
else
  [ "$told" = 0 ] || fail "a missing window told without a display named"
fi
echo PASS
