# Sourced by the scripts that measure the real program from outside: starts
# PROGRAM on FILE with its port the logging shim's file in $work (fakeppdev.so
# built there, port0 created), and sets `pid` to the program and `wid` to its
# window, focused.
#
#     start_measured PROGRAM FILE
start_measured() {
  export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" FAKE_PPDEV_PATH="$work/port0"
  export FAKE_PPDEV_LOG="$work/port0.log" LAMPGRID_PORT="$work/port0"
  LD_PRELOAD="$work/fakeppdev.so" "$1" "$2" > "$work/program.log" 2>&1 &
  pid=$!
  wid=""
  for _ in $(seq 50); do
    wid=$(xdotool search --name "$(basename "$2")" 2>/dev/null | head -1 || true)
    [ -n "$wid" ] && break
    sleep 0.2
  done
  [ -n "$wid" ] || { echo "no window" >&2; kill "$pid"; exit 1; }
  sleep 1
  xdotool windowfocus --sync "$wid"
}
