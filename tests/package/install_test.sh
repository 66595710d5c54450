#!/usr/bin/env bash
# The Debian package as a user gets it: unpacked into a scratch root
# (dpkg -x), its files where the desktop looks for them, its simulator
# running a script, and its window shown on an X server of its own, with
# nothing but the system's libraries.
#
#     install_test.sh PACKAGE_FOLDER SCRATCH SOURCE_DIR
set -euo pipefail
packages=$1
scratch=$2
source_dir=$3

debs=("$packages"/lampgrid_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "install_test: expected one lampgrid .deb in $packages, found: ${debs[*]}" >&2
  exit 1
fi
rm -rf "$scratch"
mkdir -p "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"
# Work the programs keep on their way out stays in the scratch.
export XDG_STATE_HOME="$scratch/state"
root="$scratch/root"
dpkg -x "${debs[0]}" "$root"

app_id=org.lampgrid.lampgrid
# The modules the programs load, in the private folder of the library
# directory the build was configured with.
modules=()
for m in lampgrid-sound.so lampgrid-transports.so; do
  found=$(cd "$root" && find usr/lib -path "*/lampgrid/modules/$m" | head -n 1)
  modules+=("${found:-usr/lib/lampgrid/modules/$m}")
done
for f in usr/bin/lampgrid usr/bin/lampgrid-sim usr/bin/lampgrid-convert usr/share/man/man1/lampgrid-convert.1.gz \
         "${modules[@]}" \
         usr/share/applications/$app_id.desktop usr/share/metainfo/$app_id.metainfo.xml \
         usr/share/mime/packages/$app_id.xml \
         usr/share/icons/hicolor/scalable/apps/$app_id.svg usr/share/icons/hicolor/256x256/apps/$app_id.png \
         usr/share/man/man1/lampgrid.1.gz usr/share/man/man1/lampgrid-sim.1.gz \
         usr/share/doc/lampgrid/copyright usr/share/doc/lampgrid/changelog.gz usr/share/doc/lampgrid/keys.md usr/share/doc/lampgrid/simulator.md \
         usr/share/doc/lampgrid/README.md usr/share/lampgrid/examples/show.pat usr/share/lampgrid/examples/heart.led; do
  if [ ! -f "$root/$f" ]; then
    echo "install_test: the package lacks /$f" >&2
    exit 1
  fi
done
file "$root/usr/share/icons/hicolor/256x256/apps/$app_id.png" | grep -q "PNG image data, 256 x 256" || {
  echo "install_test: the 256 px icon is not a 256 x 256 PNG" >&2
  exit 1
}

# The programs find every library in the system: no build tree, no
# LD_LIBRARY_PATH.
unset LD_LIBRARY_PATH
for exe in usr/bin/lampgrid usr/bin/lampgrid-sim usr/bin/lampgrid-convert "${modules[@]}"; do
  if ldd "$root/$exe" | grep -q "not found"; then
    echo "install_test: /$exe misses libraries:" >&2
    ldd "$root/$exe" | grep "not found" >&2
    exit 1
  fi
done

# The installed window answers --help without a display.
if ! DISPLAY= QT_QPA_PLATFORM= "$root/usr/bin/lampgrid" --help | grep -q '^Usage: lampgrid'; then
  echo "install_test: the installed lampgrid does not answer --help" >&2
  exit 1
fi

# The installed simulator.
out=$(printf 'start\nclick Command25\nprint Label2\n' | "$root/usr/bin/lampgrid-sim")
expected=$'Label2 visible=1 text="1/2"\nexit'
if [ "$out" != "$expected" ]; then
  echo "install_test: the installed lampgrid-sim printed:" >&2
  echo "$out" >&2
  exit 1
fi

# The examples open in the installed simulator, the playlist's entries too.
examples="$root/usr/share/lampgrid/examples"
script="start"
for f in "$examples"/*.led; do script+=$'\n'"answer $f"$'\n'"click Command17"$'\n'"print caption"; done
script+=$'\n'"answer $examples/show.pat"$'\n'"click Command28"$'\n'"print SlideFile"
if ! out=$(printf '%s\n' "$script" | "$root/usr/bin/lampgrid-sim" 2>"$scratch/examples.err") ||
   grep -q "not loaded\|cannot be read" "$scratch/examples.err" || ! grep -qx 'SlideFile = "heart.led"' <<<"$out"; then
  echo "install_test: the examples do not all open:" >&2
  cat "$scratch/examples.err" >&2
  echo "$out" >&2
  exit 1
fi

# The window needs a sound input at start; use the caller's private server
# or start one.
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

# Started from the scratch root under an X server of its own; seen when a
# window with its caption is mapped. The lock and home are the scratch's.
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=xcb
export LAMPGRID_PORT="$scratch/no-port"
# From a display number of its own choosing: two runs that both start
# looking at :99 can take the same one.
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1024x768x24" bash -c '
  "$1" 2>"$2/lampgrid.err" &
  pid=$!
  for _ in $(seq 1 100); do
    if xwininfo -root -tree | grep -q "\"LAMPGRID v2.2\""; then
      xwininfo -root -tree | grep "\"LAMPGRID v2.2\""
      kill "$pid"
      wait "$pid" 2>/dev/null || true
      exit 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "install_test: lampgrid ended before its window showed:" >&2
      cat "$2/lampgrid.err" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "install_test: no LAMPGRID window within 10 s" >&2
  xwininfo -root -tree >&2
  kill "$pid"
  exit 1
' shown "$root/usr/bin/lampgrid" "$scratch"
