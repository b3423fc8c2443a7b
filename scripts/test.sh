#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit, database,
# HTTP and browser tests, all registered with CTest).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build="${BUILD_DIR:-$root/build}"
export FIREBIRD="${FIREBIRD:-$build/app/firebird}"
cd "$build"
status=0
ctest --output-on-failure -j2 --timeout 900 || status=$?
if [ "$status" -ne 0 ]; then bash "$root/scripts/lib/failure-summary.sh" "$build"; fi
exit "$status"
