#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (SQLite and a
# throwaway PostgreSQL server on 127.0.0.1), ending with ctest's summary.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)

scripts/deps.sh

BUILD=${QUILLON_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_WERROR=ON \
  -DQUILLON_TEST_PG_REQUIRED=ON >/dev/null
cmake --build "$BUILD" -j"$(nproc)"

# A free port, in case another server (or an earlier run) holds the usual one.
PGPORT=${QUILLON_TEST_PG_PORT:-5433}
while (exec 3<>"/dev/tcp/127.0.0.1/$PGPORT") 2>/dev/null; do PGPORT=$((PGPORT + 1)); done
# The server runs as the postgres user, so its folder must be reachable by it.
PGDIR=$(mktemp -d /tmp/quillon-pg.XXXXXX)
chmod 755 "$PGDIR"
cleanup() {
  "$ROOT/scripts/pg-test-server.sh" stop "$PGDIR/data" || true
  rm -rf "$PGDIR"
}
trap cleanup EXIT
scripts/pg-test-server.sh start "$PGDIR/data" "$PGPORT"

export QUILLON_TEST_PG_HOST=127.0.0.1
export QUILLON_TEST_PG_PORT=$PGPORT
export QUILLON_TEST_PG_USER=postgres
export QUILLON_TEST_PG_DB=postgres
# The server is up: a PostgreSQL data test that skips is a failure.
export QUILLON_TEST_PG_REQUIRED=1

cd "$BUILD"
ctest --output-on-failure -j"$(nproc)" --timeout 300
