#!/usr/bin/env bash
# The soak: N sessions (default 20) for M minutes (default 10) under the load
# tool, then the server's RSS at the end of each minute and whether it stayed
# flat (within 10% of the first minute's) beside the load tool's own check.
# By hand, not in CTest (it runs for minutes).
#
# MODE=server runs it through a private Firebird server in Super mode; the
# Firebird server's RSS is then printed beside the agenda server's.
#
# MAX_BOOKINGS=N stops booking after N bookings (load.js --max-bookings).
#
#   [MODE=server] [MAX_BOOKINGS=N] bash bench/load/soak.sh [SESSIONS] [MINUTES]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
sessions=${1:-20}
minutes=${2:-10}
report=$(mktemp /tmp/soak-XXXXXX.json)
cd "$root"
status=0
through=()
[ "${MODE:-embedded}" = server ] && through=(scripts/firebird-private-server.sh --)
"${through[@]}" node bench/load/load.js --sessions "$sessions" --seconds $((minutes * 60)) \
  ${MAX_BOOKINGS:+--max-bookings "$MAX_BOOKINGS"} > "$report" || status=$?
node -e '
  const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  const perMinute = [];
  const engine = [];
  for (const s of r.samples) if (s.t > 0 && s.t % 60 === 0 && s.rssMb) {
    perMinute[s.t / 60 - 1] = s.rssMb;
    if (s.engineRssMb) engine[s.t / 60 - 1] = s.engineRssMb;
  }
  const rss = perMinute.filter(Boolean);
  const base = rss[0];
  const worst = Math.max(...rss.map((v) => Math.abs(v - base) / base));
  console.log(`${r.sessions} sessions, ${r.seconds} s: ${r.requestsPerSecond} req/s, 5xx/lost ${r.failures}, ` +
    `check ${r.check.ok ? "ok" : "FAILED"}, longest pause ${r.longestPauseSeconds} s`);
  console.log(`RSS each minute (MB): ${rss.join(" / ")}; largest change from minute 1: ${(worst * 100).toFixed(1)}% ` +
    (worst <= 0.10 ? "(flat)" : "(NOT flat)"));
  if (engine.length) console.log(`Firebird server RSS each minute (MB): ${engine.filter(Boolean).join(" / ")}`);
' "$report"
echo "report: $report"
exit "$status"
