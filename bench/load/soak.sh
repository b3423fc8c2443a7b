#!/usr/bin/env bash
# The soak: N sessions (default 20) for M minutes (default 10) under the load
# tool, then the server's RSS at the end of each minute and whether it stayed
# flat (within 10% of the first minute's) beside the load tool's own check.
# By hand, not in CTest (it runs for minutes).
#
#   bash bench/load/soak.sh [SESSIONS] [MINUTES]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
sessions=${1:-20}
minutes=${2:-10}
report=$(mktemp /tmp/soak-XXXXXX.json)
cd "$root"
status=0
node bench/load/load.js --sessions "$sessions" --seconds $((minutes * 60)) > "$report" || status=$?
node -e '
  const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  const perMinute = [];
  for (const s of r.samples) if (s.t > 0 && s.t % 60 === 0 && s.rssMb) perMinute[s.t / 60 - 1] = s.rssMb;
  const rss = perMinute.filter(Boolean);
  const base = rss[0];
  const worst = Math.max(...rss.map((v) => Math.abs(v - base) / base));
  console.log(`${r.sessions} sessions, ${r.seconds} s: ${r.requestsPerSecond} req/s, 5xx/lost ${r.failures}, ` +
    `check ${r.check.ok ? "ok" : "FAILED"}, longest pause ${r.longestPauseSeconds} s`);
  console.log(`RSS each minute (MB): ${rss.join(" / ")}; largest change from minute 1: ${(worst * 100).toFixed(1)}% ` +
    (worst <= 0.10 ? "(flat)" : "(NOT flat)"));
' "$report"
echo "report: $report"
exit "$status"
