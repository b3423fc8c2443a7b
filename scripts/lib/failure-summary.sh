#!/usr/bin/env bash
# After a test run that failed: each failing test and the lines that say why
# (a browser test's "not ok" with its error block, a GoogleTest failure with
# its values, or else the last lines of its output), printed last so that the
# end of a long log still names the cause. Reads CTest's own record of the run.
#   bash scripts/lib/failure-summary.sh <build dir>
set -euo pipefail
log="${1:?build dir}/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0
echo
echo "=== Why the failing tests failed ==="
awk '
  function flush(   i, n, shown, k) {
    print ""; print "--- " name ": " status " (" took ")"
    shown = 0
    for (i = 1; i <= lines && shown < 60; i++) {
      if (out[i] ~ /^not ok / || out[i] ~ /: Failure$/) {
        n = (out[i] ~ /^not ok /) ? 16 : 8
        for (k = i; k < i + n && k <= lines && shown < 60; k++) {
          if (k > i && out[k] ~ /^ *stack: /) break
          print out[k]; shown++
        }
      }
    }
    if (shown == 0) for (i = (lines > 25 ? lines - 24 : 1); i <= lines; i++) print out[i]
    if (lines == 0) print "(no output)"
  }
  /^[0-9]+\/[0-9]+ Testing: / { sub(/^[0-9]+\/[0-9]+ Testing: /, ""); name = $0; lines = 0; inout = 0; next }
  /^Output:$/ { inout = 1; getline; next }
  /^<end of output>$/ { inout = 0; next }
  inout { out[++lines] = $0; next }
  /^Test time = / { took = $0; sub(/^Test time = +/, "", took); next }
  /^Test [A-Z]/ && !/^Test Passed\./ { status = $0; flush() }
' "$log"
