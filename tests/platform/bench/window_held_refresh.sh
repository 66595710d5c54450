#!/usr/bin/env bash
# The "LPT on" refresh measured from outside while the window's thread is
# held: the about box, the Save dialog and a Load of a big file, each for some
# seconds, beside a stretch of nothing but the output on (whose CPU time is
# the idle figure). The Load's phase lasts as long as the Load takes. The window under Xvfb, keys pressed with xdotool, the
# port a file that the ppdev shim of the measuring tools logs with
# CLOCK_MONOTONIC times, decoded by their scanstats.py.
#
#     tests/platform/bench/window_held_refresh.sh PROGRAM TOOLS ANIMATION.led BIG.led [SECONDS]
#
# PROGRAM is a built lampgrid, TOOLS the folder of fakeppdev.c and
# scanstats.py. BIG.led should begin with ANIMATION's frames (the animation
# repeated, say), so that every scan can be checked against ANIMATION's.
# Prints, per phase, its name, the CPU time the program took in it as a share
# of one core, and one JSON line of scanstats.py. Needs xvfb-run, xdotool and
# a sound server (scripts/start-pulseaudio.sh).
set -euo pipefail
now() { python3 -c 'import time; print(time.monotonic_ns())'; }
. "$(dirname "$0")/start_measured.sh"
# CPU ticks of the program: the supervisor and the window it starts.
ticks() {
  local total=0 p
  for p in "$pid" $(pgrep -P "$pid" || true); do
    [ -r "/proc/$p/stat" ] || continue
    total=$((total + $(awk '{print $14 + $15}' "/proc/$p/stat")))
  done
  echo "$total"
}

inside() {
  start_measured "$program" "$animation"
  xdotool key ctrl+l; sleep 2
  local marks=() from to t0 t1
  phase() {  # NAME: the stretch from now until the next call of `done_phase`
    xdotool windowfocus --sync "$wid" 2>/dev/null || true
    from=$(now); t0=$(ticks)
    current=$1
  }
  done_phase() {
    to=$(now); t1=$(ticks)
    marks+=("$current $from $to $((t1 - t0))")
  }
  phase idle; sleep "$seconds"; done_phase
  sleep 1
  phase about; xdotool key F1; sleep "$seconds"; import -window root "$work/about.png" || true
  xdotool key Escape; done_phase
  sleep 1
  phase save; xdotool key ctrl+shift+s; sleep "$seconds"; import -window root "$work/save.png" || true
  xdotool key Escape; done_phase
  sleep 1
  # The Load: the big file handed to the running copy by a second start,
  # as a file opened from the desktop is, which loads it at once.
  phase load
  FAKE_PPDEV_LOG="$work/second.log" "$program" "$big" > "$work/second-program.log" 2>&1 || true
  # Until the caption names the big file, and a little after.
  for _ in $(seq 600); do
    xdotool search --name "$(basename "$big")" > /dev/null 2>&1 && break
    sleep 0.05
  done
  sleep 0.5; done_phase
  import -window root "$work/screen.png" || true
  xdotool key ctrl+q; wait "$pid" || true
  printf '%s\n' "${marks[@]}" > "$work/marks"
}
# The part on the X server: this script again, told so.
if [ "${1:-}" = --inside ]; then
  work=$2; program=$3; animation=$4; big=$5; seconds=$6
  inside
  exit 0
fi

program=$(realpath "$1"); tools=$(realpath "$2"); animation=$(realpath "$3"); big=$(realpath "$4")
seconds=${5:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/lampgrid-held-refresh.XXXXXX")
trap 'rm -rf "$work"' EXIT
cc -shared -fPIC -O2 -o "$work/fakeppdev.so" "$tools/fakeppdev.c" -ldl -lpthread
: > "$work/port0"
xvfb-run -a -s "-screen 0 1400x1000x24" "$0" --inside "$work" "$program" "$animation" "$big" "$seconds"
hz=$(getconf CLK_TCK)
while read -r name from to used; do
  printf '%s cpu=%s%% ' "$name" "$(python3 -c "print(round(100 * $used / $hz / (($to - $from) / 1e9), 1))")"
  python3 "$tools/scanstats.py" "$work/port0.log" "$from" "$to" "$animation"
done < "$work/marks"
[ -n "${LAMPGRID_SCREENS:-}" ] && cp "$work"/*.png "$LAMPGRID_SCREENS"/
exit 0
