#!/usr/bin/env bash
# Installs what is missing, builds and runs every test headless, twice: on
# Kelm.mdb (SQLite), then with every test's main database on a throwaway
# PostgreSQL cluster (KELM_TEST_BACKEND=postgresql; the same build). Tests about
# SQLite files say so and are skipped in the second run.
# With --sanitize the tests are built and run once more under ASan and UBSan
# (on SQLite).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/deps.sh"
# The tests that need a database server start throwaway clusters of their own.
"$here/scripts/pg-cluster.sh" install
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"
build() { # build-dir, extra cmake args...
  local dir="$1"; shift
  cmake -S "$here" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}
suite() { # build-dir, back end
  echo "== the tests on $2"
  KELM_TEST_BACKEND="$2" ctest --test-dir "$1" --output-on-failure -j"$jobs"
}
build "$here/build-tests" -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Both runs are made even when the first fails, so one report tells both.
status=0
suite "$here/build-tests" sqlite || status=1
suite "$here/build-tests" postgresql || status=1
[ "$status" = 0 ] || exit "$status"
if [ "${1:-}" = "--sanitize" ]; then
  # Leak detection stays off: Qt keeps allocations alive until the process ends.
  export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1
  build "$here/build-asan" -DCMAKE_BUILD_TYPE=Debug -DKELM_SANITIZE=ON
  suite "$here/build-asan" sqlite
fi
