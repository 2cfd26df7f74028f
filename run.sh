#!/usr/bin/env bash
# Installs what is missing, builds, lays out the installation folder dist/
# (an existing database is kept) and starts the program.
set -euo pipefail
cd "$(dirname "$0")"

scripts/deps.sh

BUILD=${QUILLON_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target quillon quillon-xlsread quillon-setup

DIST=${QUILLON_DIST_DIR:-dist}
mkdir -p "$DIST"
install -m 755 "$BUILD/quillon" "$DIST/quillon"
# .xls workbooks are read by this helper, found beside the program.
install -m 755 "$BUILD/quillon-xlsread" "$DIST/quillon-xlsread"
"$BUILD/quillon-setup" "$DIST" "$(cd "$DIST" && pwd)/quillon"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "dist/ is ready, but there is no display to show the program on (DISPLAY is not set)." >&2
  echo "Start it from a desktop session: $(cd "$DIST" && pwd)/quillon" >&2
  exit 2
fi
exec "$DIST/quillon"
