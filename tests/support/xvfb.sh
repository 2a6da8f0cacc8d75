# What the tests that run the program in a real window on a virtual X screen
# share. Sourced by their scripts after `set -uo pipefail`.

xvfb_support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# xvfb_enter SCREEN TOOL... -- "$@": runs the script again inside xvfb-run
# on a screen of SCREEN (WxHxD). A missing tool skips it (exit 77), except
# under CI, which installs them, where it fails. Inside, the real window is
# asked for, and a sanitizer build is told which system libraries' blocks
# outlive the program (not ours to report).
xvfb_enter() {
  local screen=$1 tools=(xvfb-run xdotool)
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
    export ZYLA_XVFB_INNER=1
    exec xvfb-run -a -s "-screen 0 $screen -nolisten tcp" "$0" "$@"
  fi
  unset ZYLA_HEADLESS
  export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$xvfb_support/lsan_x11.supp"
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
