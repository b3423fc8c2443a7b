#!/usr/bin/env bash
# Hunts the engine stall: RUNS consecutive load runs (default 20) of N
# sessions (default 200) for S seconds each (default 300), closed loop (each
# session acts as soon as its last answer came), with the operator's
# monitoring query (MON$ATTACHMENTS through isql-fb) every 5 s from the
# start. A run stalls when for 15 s no page was drawn and no booking stored,
# whatever else was answered meanwhile (a session whose earlier request
# waits in the engine is answered 503 at once: that is not work); its
# engine lock print, the thread stacks (agenda server and Firebird server)
# and the server's log are kept (load.js --capture). Prints one line per run
# and the count of stalls. By hand: 20 runs of 5 minutes take 100.
# MODE=server runs each against a private Firebird server in Super mode
# (scripts/firebird-private-server.sh, as the run command does) instead of
# the embedded engine. The load tool, the agenda server and the Firebird
# server run under `nice -n NICE` (default 10) on a shared machine.
#
#   [MODE=server] [NICE=10] bash bench/load/stall_hunt.sh [RUNS] [SESSIONS] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-20}
sessions=${2:-200}
seconds=${3:-300}
out=$(mktemp -d /tmp/stall-hunt-XXXXXX)
cd "$root"
through=()
[ "${MODE:-embedded}" = server ] && through=(scripts/firebird-private-server.sh --)
stalls=0
for run in $(seq 1 "$runs"); do
  nice -n "${NICE:-10}" "${through[@]}" node bench/load/load.js --sessions "$sessions" --seconds "$seconds" --monitor-every 5 \
    --capture "$out/run-$run" > "$out/run-$run.json" 2> "$out/run-$run.err" || true
  line=$(node -e '
    const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
    const mon = r.attachments || [];
    const p99 = Object.entries(r.kinds).map(([k, v]) => `${k} ${v.p99}`).join(", ");
    const c = r.check.counts;
    console.log(`${r.requestsPerSecond} req/s, longest pause ${r.longestPauseSeconds} s, ` +
      `5xx/lost ${r.failures}, bookings ${c.acknowledged} (missing ${c.missing}, doubled ${c.doubled}), ` +
      `check ${r.check.ok ? "ok" : "FAILED"}, ` +
      `monitoring ${mon.filter((m) => !m.error).length} ok / ${mon.filter((m) => m.error).length} failed; p99 ms: ${p99}`);
    process.exit(r.longestPauseSeconds >= 15 ? 3 : 0);
  ' "$out/run-$run.json" 2>&1) || { stalls=$((stalls + 1)); line="$line STALL"; }
  echo "run $run: $line; load $(cut -d' ' -f1 /proc/loadavg)"
done
echo "$stalls stall(s) in $runs runs; reports in $out"
