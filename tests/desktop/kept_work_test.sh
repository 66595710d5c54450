#!/usr/bin/env bash
# The real window on an X server of its own, as a user meets it: work that a
# SIGKILL cuts off 30 s after a change is found saved aside at the next
# start; SIGTERM keeps the work and ends as the close box does; a second
# `lampgrid FILE` hands FILE to the running copy and ends with status 0.
#
#     kept_work_test.sh LAMPGRID SOURCE_DIR SCRATCH
# Exits 77 (skipped) without xvfb-run, xdotool or a sound server to start.
set -euo pipefail
lampgrid=$1
source_dir=$2
scratch=$3
for tool in xvfb-run xdotool xwininfo pulseaudio; do
  if ! command -v $tool >/dev/null; then
    echo "kept_work_test: $tool is missing: skipped" >&2
    exit 77
  fi
done
rm -rf "$scratch"
mkdir -p "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"
cp "$source_dir/tests/fixtures/files_corner.led" "$scratch/walk.led"
cp "$source_dir/tests/fixtures/files_five.led" "$scratch/five.led"
own_pulse=0
if [ -z "${PULSE_SERVER:-}" ]; then
  eval "$("$source_dir"/scripts/start-pulseaudio.sh)"
  own_pulse=1
fi
cleanup() {
  if [ $own_pulse -eq 1 ]; then
    pulseaudio --kill >/dev/null 2>&1 || true
    rm -rf "$PULSE_RUNTIME_PATH"
  fi
}
trap cleanup EXIT
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" XDG_STATE_HOME="$scratch/state"
export QT_QPA_PLATFORM=xcb LAMPGRID_PORT="$scratch/no-port"

xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1280x800x24" bash -c '
set -euo pipefail
lampgrid=$1; scratch=$2
kept=$scratch/state/lampgrid/unsaved
fail() { echo "kept_work_test: $*" >&2; exit 1; }
# The window whose caption is $1, once it is mapped.
window_of() {
  for _ in $(seq 1 100); do
    w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
    if [ -n "$w" ]; then echo "$w"; return 0; fi
    sleep 0.1
  done
  fail "no window \"$1\" within 10 s"
}
press() { xdotool windowfocus --sync "$1" 2>/dev/null || true; xdotool key --window "$1" "$2"; }

# A change, then a SIGKILL 31 s later: the automatic save has it.
"$lampgrid" "$scratch/walk.led" 2>"$scratch/first.err" &
pid=$!
w=$(window_of "$scratch/walk.led")
press "$w" ctrl+i
sleep 31
kill -KILL $pid
wait $pid 2>/dev/null || true
ls "$kept"/*-walk.led >/dev/null 2>&1 || fail "no automatic save after 31 s: $(ls -A "$kept" 2>&1)"
saved=$(ls "$kept"/*-walk.led | head -n 1)
# Ctrl+I inverted the frame: the corner cell, lit in the file, is dark.
[ "$(head -c 5 "$saved" | od -An -c | tr -d " ")" = "0\r\n" ] || fail "the automatic save does not hold the change"
grep -qx "$scratch/walk.led" "$saved.origin" || fail "the automatic save does not name its file"

# The next start says so; Ctrl+Shift+R opens it under its own name, and
# SIGTERM then keeps it again, with one line that names it.
"$lampgrid" 2>"$scratch/second.err" &
pid=$!
w=$(window_of "LAMPGRID v2.2")
press "$w" ctrl+shift+r
window_of "$scratch/walk.led" >/dev/null
grep -q "unsaved work kept from" "$scratch/second.err" || fail "the start does not say what is kept: $(cat "$scratch/second.err")"

# A second copy given a file hands it over and ends with 0, at once.
status=0
timeout 20 "$lampgrid" "$scratch/five.led" 2>"$scratch/third.err" || status=$?
[ $status -eq 0 ] || fail "the second copy ended with $status: $(cat "$scratch/third.err")"
window_of "$scratch/five.led" >/dev/null
kill -0 $pid || fail "the running copy ended"

press "$(window_of "$scratch/five.led")" ctrl+i
kill -TERM $pid
status=0
wait $pid || status=$?
[ $status -eq 143 ] || fail "SIGTERM ended the program with $status"
grep -q "^lampgrid: the unsaved work is kept in $kept/.*-five.led\$" "$scratch/second.err" ||
  fail "SIGTERM did not keep the work: $(cat "$scratch/second.err")"
echo "kept_work_test: passed"
' kept "$lampgrid" "$scratch"
