#!/usr/bin/env bash
# Configures (first time) and builds the project into build/. The application
# folder is build/app: the server, the printing program, the setup tool and
# the deployed Templates, wwwroot, files and firebird folders beside them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$root/build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j"$(nproc)"
