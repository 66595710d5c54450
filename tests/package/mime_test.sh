#!/usr/bin/env bash
# The file types as shared-mime-info builds them: a .led file is a LAMPGRID
# animation and a .pat file a playlist, both kinds of plain text.
#
#     mime_test.sh MIME_XML SCRATCH
set -euo pipefail
xml=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/packages"
cp "$xml" "$scratch/packages/"
update-mime-database "$scratch"
expect_line() {
  if ! grep -qxF "$2" "$scratch/$1"; then
    echo "mime_test: $1 lacks the line: $2" >&2
    cat "$scratch/$1" >&2
    exit 1
  fi
}
expect_line globs "text/x-lampgrid-animation:*.led"
expect_line globs "text/x-lampgrid-playlist:*.pat"
expect_line subclasses "text/x-lampgrid-animation text/plain"
expect_line subclasses "text/x-lampgrid-playlist text/plain"
