#!/usr/bin/env bash
# Measures the agenda server under the load tool with the database engine run
# three ways, one after the other in the same session of this machine:
#   superclassic  the embedded engine as shipped (firebird/firebird.conf)
#   super         the embedded engine in Super mode (one shared page cache;
#                 the file is then locked by the server process alone)
#   server        Debian's Firebird server in Super mode, private
#                 (scripts/firebird-private-server.sh), reached over loopback
# and the bare Beast "hello" floor. Each run: N sessions for S seconds with
# the operator's monitoring query (MON$ATTACHMENTS from another process)
# every M seconds. Prints one summary line per run; the whole JSON reports
# stay in the folder it names.
#
#   bash bench/load/engine_modes.sh [SESSIONS] [SECONDS] [MONITOR_SECONDS]
#
# MODES (environment) picks some of the modes, e.g. MODES="superclassic
# server"; the floor always runs. Each line ends with the machine's load
# average when its run ended (the machine may be shared).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
sessions=${1:-20}
seconds=${2:-30}
monitor=${3:-5}
app=${APP_DIR:-$root/build/app}
out=$(mktemp -d /tmp/engine-modes-XXXXXX)
cd "$root"

summary() {
  node -e '
    const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
    const p99 = Object.entries(r.kinds).map(([k, v]) => `${k} ${v.p99}`).join(", ");
    const rss = r.samples ? Math.max(...r.samples.map((s) => s.rssMb || 0)) : 0;
    const engine = r.samples ? Math.max(...r.samples.map((s) => s.engineRssMb || 0)) : 0;
    const mon = r.attachments || [];
    console.log(`${process.argv[2]}: ${r.requestsPerSecond} req/s, ${r.bookingsPerSecond} bookings/s, ` +
      `longest pause ${r.longestPauseSeconds} s, 5xx/lost ${r.failures}, check ${r.check.ok ? "ok" : "FAILED"}, ` +
      `RSS max ${rss} MB${engine ? ` + Firebird server ${engine} MB` : ""}, monitoring ${mon.filter((m) => !m.error).length} ok / ${mon.filter((m) => m.error).length} failed; p99 ms: ${p99}; ` +
      `load ${require("fs").readFileSync("/proc/loadavg", "utf8").split(" ")[0]}`);
  ' "$1" "$2"
}
modes=${MODES:-superclassic super server}
runs() { [[ " $modes " == *" $1 "* ]]; }

load=(node bench/load/load.js --sessions "$sessions" --seconds "$seconds" --monitor-every "$monitor")

if runs superclassic; then
  APP_DIR=$app "${load[@]}" > "$out/superclassic.json" 2> "$out/superclassic.err" || true
  summary "$out/superclassic.json" superclassic
fi

if runs super; then
  # A copy of the application folder whose engine runs in Super mode: the
  # binary is copied (it finds its folders beside its real path), the rest linked.
  super=$out/app-super
  mkdir -p "$super/firebird"
  for item in "$app"/*; do
    name=$(basename "$item")
    case "$name" in
      firebird) ;;
      agenda-server) cp "$item" "$super/$name" ;;
      *) ln -s "$item" "$super/$name" ;;
    esac
  done
  for item in "$app"/firebird/*; do
    [ "$(basename "$item")" = firebird.conf ] || ln -s "$item" "$super/firebird/$(basename "$item")"
  done
  sed 's/^ServerMode *=.*/ServerMode = Super/' "$app/firebird/firebird.conf" > "$super/firebird/firebird.conf"
  APP_DIR=$super "${load[@]}" > "$out/super.json" 2> "$out/super.err" || true
  summary "$out/super.json" super
fi

if runs server; then
  APP_DIR=$app scripts/firebird-private-server.sh -- "${load[@]}" > "$out/server.json" 2> "$out/server.err" || true
  summary "$out/server.json" server
fi

APP_DIR=$app node bench/load/hello.js --sessions "$sessions" --seconds "$seconds" > "$out/hello.json" 2>&1 || true
node -e 'const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")); console.log(`hello floor: ${r.requestsPerSecond} req/s; load ${require("fs").readFileSync("/proc/loadavg", "utf8").split(" ")[0]}`)' "$out/hello.json" || cat "$out/hello.json"
echo "reports: $out"
