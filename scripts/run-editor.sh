#!/usr/bin/env bash
# Installs the dependencies, builds LAMPGRID and starts the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target lampgrid
exec build/src/app/view/lampgrid "$@"
