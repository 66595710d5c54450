#!/usr/bin/env bash
# Installs what building and running need, builds LAMPGRID and starts the
# editor. The tests and their tools are scripts/test.sh's business.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLAMPGRID_GUI=ON -DBUILD_TESTING=OFF
# The editor, lampgrid-sim and lampgrid-convert; the tests are not built.
cmake --build build
# The editor records from the sound server. On a machine without one (a
# headless box, say) start a private server whose input is silent, so the
# window still opens.
if ! pactl info >/dev/null 2>&1; then
  echo "run-editor.sh: no sound server answers; starting a private one with a silent input" >&2
  pulse_env=$(scripts/start-pulseaudio.sh)
  eval "$pulse_env"
fi
exec build/src/view/lampgrid "$@"
