#!/usr/bin/env bash
# The file types as shared-mime-info builds them and GIO reads them: a .led
# file is a LAMPGRID animation and a .pat file a playlist, both kinds of
# plain text, beside the system's own types (GIMP's patterns are *.pat too,
# but binary, so a playlist's text still tells it apart).
#
#     mime_test.sh MIME_XML FIXTURES SCRATCH
set -euo pipefail
xml=$1
fixtures=$2
scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch/share/mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$xml" "$scratch/share/mime/packages/"
XDG_DATA_DIRS="$scratch/share" update-mime-database "$scratch/share/mime"

expect_line() {
  if ! grep -qxF "$2" "$scratch/share/mime/$1"; then
    echo "mime_test: $1 lacks the line: $2" >&2
    exit 1
  fi
}
expect_line subclasses "text/x-lampgrid-animation text/plain"
expect_line subclasses "text/x-lampgrid-playlist text/plain"

expect_type() {
  local got
  got=$(XDG_DATA_HOME="$scratch/share" XDG_DATA_DIRS="$scratch/share" \
        gio info -a standard::content-type "$1" 2>/dev/null | sed -n 's/^ *standard::content-type: //p')
  if [ "$got" != "$2" ]; then
    echo "mime_test: $1 is taken for '$got', not $2" >&2
    exit 1
  fi
}
expect_type "$fixtures/files_five.led" text/x-lampgrid-animation
expect_type "$fixtures/slideshow_three.pat" text/x-lampgrid-playlist
