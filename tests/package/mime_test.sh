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

# A GIMP pattern, by its magic (GPAT at offset 20), is still GIMP's where
# the content is looked at.
printf '\0\0\0\34\0\0\0\1\0\0\0\1\0\0\0\1\0\0\0\1GPATx\0\0\0\377\0\377' > "$scratch/pattern.pat"
expect_type "$scratch/pattern.pat" image/x-gimp-pat

# xdg-open asks xdg-mime, which outside a desktop of its own goes by the
# name alone (File::MimeInfo): a playlist must win over GIMP's *.pat there.
if ! command -v xdg-mime >/dev/null || ! command -v mimetype >/dev/null; then
  echo "mime_test: xdg-mime or mimetype missing (xdg-utils, libfile-mimeinfo-perl): its check skipped" >&2
  exit 0
fi
got=$(XDG_CURRENT_DESKTOP= XDG_DATA_HOME="$scratch/share" XDG_DATA_DIRS="$scratch/share" \
      xdg-mime query filetype "$fixtures/slideshow_three.pat")
if [ "$got" != text/x-lampgrid-playlist ]; then
  echo "mime_test: xdg-mime takes a playlist for '$got'" >&2
  exit 1
fi
