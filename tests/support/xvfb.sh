# What the tests that run the program in a real window on a virtual X screen
# share. Sourced by their scripts after `set -uo pipefail`.

xvfb_support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# xvfb_enter SCREEN TOOL... -- "$@": runs the script again on a virtual X
# screen of SCREEN (WxHxD) of its own: Xvfb picks a free display itself
# (other tests may run servers at the same time), and the script starts
# once the server answers; the server ends with it. A missing tool skips
# it (exit 77), except under CI, which installs them, where it fails.
# Inside, the real window is asked for, and a sanitizer build is told which
# system libraries' blocks outlive the program (not ours to report).
xvfb_enter() {
  local screen=$1 tools=(Xvfb xdotool)
  shift
  while [ "$1" != "--" ]; do tools+=("$1"); shift; done
  shift
  if [ -z "${ZYLA_XVFB_INNER:-}" ]; then
    for tool in "${tools[@]}"; do
      command -v "$tool" >/dev/null || {
        echo "no $tool"
        [ "${CI:-}" = "true" ] && exit 1
        exit 77
      }
    done
    local run server number status
    run=$(mktemp -d)
    # -noreset: the probe that waits for the server to answer is its first
    # client, and its leaving must not make the server start over
    Xvfb -displayfd 5 -noreset -nolisten tcp -screen 0 "$screen" 5>"$run/display" 2>"$run/log" &
    server=$!
    # A server that meets another starting at the same time may move on to
    # a further display and tell that one too: the last number told counts.
    number=
    for _ in $(seq 300); do
      number=$(tail -n 1 "$run/display" | tr -dc 0-9)
      [ -n "$number" ] && DISPLAY=":$number" xdotool getdisplaygeometry >/dev/null 2>&1 && break
      number=
      kill -0 "$server" 2>/dev/null || break
      sleep 0.1
    done
    status=1
    if [ -n "$number" ]; then
      export DISPLAY=":$number"
      ZYLA_XVFB_INNER=1 "$0" "$@"
      status=$?
    else
      echo "Xvfb did not start or answer:"; cat "$run/log"
    fi
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    rm -rf "$run"
    exit "$status"
  fi
  unset ZYLA_HEADLESS
  export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$xvfb_support/lsan_x11.supp"
}

# xvfb_openbox: starts openbox on the screen (its process id in wm) and
# waits, at most 10 s, until it manages the screen; 1 when it did not.
xvfb_openbox() {
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    sleep 0.1
  done
  return 1
}

# The program's window, or nothing when none shows.
xvfb_window() { xdotool search --name "ZYLA" 2>/dev/null | head -1; }

# Waits up to 30 s for the window; its id, or status 1.
xvfb_wait_window() {
  local w
  for _ in $(seq 300); do
    w=$(xvfb_window)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}

# xvfb_press KEY...: holds the keys down in the window for a few frames,
# then waits xvfb_gap seconds (0.4 unless the script sets it).
xvfb_press() {
  local w
  w=$(xvfb_window)
  [ -n "$w" ] && xdotool windowfocus --sync "$w" 2>/dev/null
  xdotool keydown "$@"; sleep 0.2; xdotool keyup "$@"; sleep "${xvfb_gap:-0.4}"
}
