#!/usr/bin/env bash
# Builds and runs the fuzz targets of fuzz/ (clang, libFuzzer, AddressSanitizer
# and UBSan) in their own build folder, apart from the project's build.
#
#   scripts/fuzz.sh build [BUILD]                 configure (first time) and build
#   scripts/fuzz.sh run [BUILD] TARGET SECONDS    build, then fuzz TARGET
#
# BUILD defaults to build/fuzz. A run starts from the target's corpus in
# fuzz/corpus/TARGET (read only) and writes new inputs to BUILD/corpus/TARGET;
# a crash leaves its input in BUILD/crashes/ and fails the run: fix it, then
# copy the input into fuzz/corpus/TARGET so it stays a regression case.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmd=${1:?build or run}
build=${2:-$root/build/fuzz}

configure_and_build() {
  if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=Debug >/dev/null
  fi
  # One build at a time per folder (tests may start several runs at once).
  exec 9>"$build/.lock"
  flock 9
  cmake --build "$build" -j2 "$@"
  flock -u 9
}

case "$cmd" in
  build)
    configure_and_build
    ;;
  run)
    target=${3:?target}
    seconds=${4:-30}
    configure_and_build --target "${target}_fuzz"
    mkdir -p "$build/corpus/$target" "$build/crashes"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    # The shipped templates and layout file seed their targets as they stand
    # (read only; new inputs go to the build's corpus folder).
    shipped=()
    case "$target" in
      template) shipped=("$root/Templates") ;;
      layout_file) shipped=("$root/files/relatorios") ;;
    esac
    exec "$build/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/crashes/$target-" \
      "$build/corpus/$target" "$root/fuzz/corpus/$target" "${shipped[@]}"
    ;;
  *)
    echo "usage: $0 build|run [BUILD] [TARGET SECONDS]" >&2
    exit 2
    ;;
esac
