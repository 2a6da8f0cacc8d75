#!/usr/bin/env bash
# Without a display (DISPLAY and WAYLAND_DISPLAY unset, no ZYLA_HEADLESS)
# the program runs headless by itself: the README's piped example, run on a
# terminal of its own, leaves the snapshot, ends with status 0, prints no
# SDL sound or display probe lines, and gives the terminal back as it was.
#   no_display.sh ZYLA ROMPATH
set -uo pipefail
zyla=$1
rompath=$2

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
fail() { echo "FAIL: $*"; echo "--- terminal"; cat tty.txt; echo "--- stderr"; head -40 err.txt; exit 1; }

# The terminal's settings before and after, the run between them; the run's
# standard error goes to a file, its standard output to the terminal.
cat >run.sh <<EOF
stty -g
(printf 'xOKx'; sleep 8; printf '\033[24~') |
  timeout -s KILL 60 "$zyla" gradius2 -rompath "$rompath" -frames_to_run 700 2>err.txt
echo "status \$?"
stty -g
EOF
env -u DISPLAY -u WAYLAND_DISPLAY -u ZYLA_HEADLESS -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER \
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
echo PASS
