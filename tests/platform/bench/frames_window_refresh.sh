#!/usr/bin/env bash
# The "LPT on" refresh measured from outside while the "Frames" window is
# open during the fastest playback, beside the same with it closed, in one
# run of the real program: the window under Xvfb, keys pressed with xdotool,
# the port a file that the ppdev shim of the measuring tools logs with
# CLOCK_MONOTONIC times, decoded by their scanstats.py.
#
#     tests/platform/bench/frames_window_refresh.sh BUILD TOOLS ANIMATION.led [SECONDS] [EXPECT.led]
#
# BUILD is the build tree, TOOLS the folder of fakeppdev.c and scanstats.py.
# Phases of SECONDS each (default 15): closed, open, closed, open. Prints
# one JSON line of scanstats.py per phase, after its name. Needs xvfb-run,
# xdotool and a sound server (scripts/start-pulseaudio.sh).
set -euo pipefail
now() { python3 -c 'import time; print(time.monotonic_ns())'; }
. "$(dirname "$0")/start_measured.sh"

inside() {
  local pid wid
  start_measured "$build/src/view/lampgrid" "$animation"
  # Fastest speed, output on, play.
  for _ in $(seq 40); do xdotool key plus; done
  xdotool key ctrl+l; sleep 0.5; xdotool key space; sleep 2
  local marks=()
  for phase in closed open closed open; do
    if [ "$phase" = open ]; then xdotool key f; else [ ${#marks[@]} -gt 0 ] && xdotool key f; fi
    sleep 1
    xdotool windowfocus --sync "$wid" 2>/dev/null || true
    local from; from=$(now); sleep "$seconds"; local to; to=$(now)
    marks+=("$phase $from $to")
  done
  import -window root "$work/screen.png" || true
  kill -TERM "$pid"; wait "$pid" || true
  [ -n "${LAMPGRID_PROGRAM_LOG:-}" ] && cp "$work/program.log" "$LAMPGRID_PROGRAM_LOG"
  printf '%s\n' "${marks[@]}" > "$work/marks"
}
# The part on the X server: this script again, told so.
if [ "${1:-}" = --inside ]; then
  work=$2; build=$3; animation=$4; seconds=$5
  inside
  exit 0
fi

build=$(realpath "$1"); tools=$(realpath "$2"); animation=$(realpath "$3")
seconds=${4:-15}; expect=${5:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/lampgrid-frames-refresh.XXXXXX")
trap 'rm -rf "$work"' EXIT
cc -shared -fPIC -O2 -o "$work/fakeppdev.so" "$tools/fakeppdev.c" -ldl -lpthread
: > "$work/port0"
xvfb-run -a -s "-screen 0 1400x1000x24" "$0" --inside "$work" "$build" "$animation" "$seconds"
while read -r phase from to; do
  printf '%s ' "$phase"
  python3 "$tools/scanstats.py" "$work/port0.log" "$from" "$to" ${expect:+"$expect"}
done < "$work/marks"
[ -n "${LAMPGRID_SCREEN:-}" ] && cp "$work/screen.png" "$LAMPGRID_SCREEN"
exit 0
