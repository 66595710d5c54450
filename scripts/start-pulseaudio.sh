#!/usr/bin/env bash
# Starts a private, headless PulseAudio server for the tests of real sound
# capture: a null sink to play into, and a mono remap of that sink's monitor
# as the default source, so whatever is played into the sink is what a
# program records. Prints the environment lines that point a client at it:
#
#     eval "$(scripts/start-pulseaudio.sh)"
#     ...
#     pulseaudio --kill
#
# Given the folder of a server started before (PULSE_RUNTIME_PATH), starts
# it again there, on the same socket: a test's server that went away comes
# back where its clients look for it.
#
# Nothing of the user's own sound set-up is touched: the server lives in a
# folder of its own and is reached only through PULSE_SERVER.
set -euo pipefail

if ! command -v pulseaudio >/dev/null; then
  echo "start-pulseaudio.sh: pulseaudio is not installed" >&2
  exit 1
fi

if [ $# -ge 1 ]; then
  dir=$1
  [ -d "$dir" ] || { echo "start-pulseaudio.sh: no folder $dir" >&2; exit 1; }
else
  dir=$(mktemp -d "${TMPDIR:-/tmp}/lampgrid-pulse.XXXXXX")
fi
socket="$dir/native"

cat >"$dir/default.pa" <<PA
load-module module-native-protocol-unix socket=$socket auth-anonymous=1
load-module module-null-sink sink_name=lampgrid_sink sink_properties=device.description=LampgridSink rate=44100
load-module module-remap-source source_name=lampgrid_input master=lampgrid_sink.monitor channels=1 channel_map=mono source_properties=device.description=LampgridInput
set-default-sink lampgrid_sink
set-default-source lampgrid_input
PA

# The server keeps its state (cookie, pid file, device database) under
# these folders; pointing them at the private one keeps runs apart.
export XDG_RUNTIME_DIR="$dir"
export XDG_CONFIG_HOME="$dir/config"
export XDG_STATE_HOME="$dir/state"
export PULSE_RUNTIME_PATH="$dir"
export PULSE_STATE_PATH="$dir/state"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME"
chmod 700 "$dir"

pulseaudio --daemonize=yes -n --exit-idle-time=-1 --disallow-exit=no \
  --log-target=file:"$dir/pulseaudio.log" -F "$dir/default.pa" >&2

export PULSE_SERVER="unix:$socket"
for _ in $(seq 1 50); do
  if pactl info >/dev/null 2>&1; then break; fi
  sleep 0.1
done
if ! pactl info >/dev/null 2>&1; then
  echo "start-pulseaudio.sh: the server did not come up; see $dir/pulseaudio.log" >&2
  exit 1
fi

printf 'export XDG_RUNTIME_DIR=%q\n' "$dir"
printf 'export PULSE_RUNTIME_PATH=%q\n' "$dir"
printf 'export PULSE_SERVER=%q\n' "$PULSE_SERVER"
