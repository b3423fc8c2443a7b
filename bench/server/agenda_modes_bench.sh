#!/usr/bin/env bash
# The agenda's calendar statement for the doctor with 10,000 appointments in
# the window, embedded engine vs Firebird server, side by side in one run.
#
#   bench/server/agenda_modes_bench.sh [BUILD_DIR] [ROUNDS]
#
# Makes the benchmark database once (clinic-setup --bench), starts a private
# Firebird server (scripts/firebird-private-server.sh: Debian's
# firebird3.0-server, Super mode, loopback), then alternates ROUNDS times
# (default 3) between agenda_bench's figure 1 on the file opened embedded
# and the same file opened through the server ("localhost/<port>:<file>").
# agenda_bench measures, each as the median of 25 runs after 3 warm-ups:
# AbreAgenda (the page's whole calendar load), the statement through the
# dataset layer, and the raw statement fetched with Firebird's bare
# interface (the floor of its mode). Printed: the medians over the rounds,
# and the server's figures as ratios to the embedded ones.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-3}
bench=$build/bench/agenda_bench
[ -x "$bench" ] || { echo "compile antes: cmake --build $build --target agenda_bench" >&2; exit 1; }
export FIREBIRD=${FIREBIRD:-$build/app/firebird}
tmp=$(mktemp -d /tmp/agenda-modos-XXXXXX)
trap 'rm -rf "$tmp"' EXIT

echo "criando o banco de benchmark (10.000 consultas do médico 1, 100.000 pacientes)..."
"$build/app/clinic-setup" --bench "$tmp/bench.fdb" > /dev/null

# One round: "<mode> <page ms> <dataset ms> <raw ms> <rows>".
cat > "$tmp/rounds.sh" <<'ROUNDS'
set -euo pipefail
bench=$1 db=$2 rounds=$3
measure() {
  local out
  out=$("$bench" --only 1 "$2")
  local page raw dataset rows
  rows=$(sed -n 's/^1\. AbreAgenda, \([0-9]*\) appointments.*/\1/p' <<< "$out")
  page=$(sed -n 's/^1\. AbreAgenda, [0-9]* appointments in the window: \([0-9.]*\) ms.*/\1/p' <<< "$out")
  raw=$(sed -n 's/.*raw statement \([0-9.]*\) ms.*/\1/p' <<< "$out")
  dataset=$(sed -n 's/.*through the dataset layer: \([0-9.]*\) ms.*/\1/p' <<< "$out")
  [ -n "$page" ] && [ -n "$raw" ] && [ -n "$dataset" ] || { echo "saída inesperada: $out" >&2; exit 1; }
  echo "$1 $page $dataset $raw $rows"
}
for r in $(seq 1 "$rounds"); do
  measure embutido "$db"
  measure servidor "$CLINIC_TEST_FB_SERVER:$db"
done
ROUNDS
"$root/scripts/firebird-private-server.sh" -- bash "$tmp/rounds.sh" "$bench" "$tmp/bench.fdb" "$rounds" > "$tmp/figures.txt"

awk -v rounds="$rounds" '
  function median(list,   n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return a[int((n + 1) / 2)]
  }
  { page[$1] = page[$1] " " $2; ds[$1] = ds[$1] " " $3; raw[$1] = raw[$1] " " $4; rows[$1] = $5 }
  END {
    printf "\nA agenda do médico com %s consultas na janela (mediana de %d rodadas alternadas):\n", rows["embutido"], rounds
    printf "%-10s %18s %22s %20s\n", "modo", "AbreAgenda (ms)", "comando, datasets (ms)", "comando puro (ms)"
    for (m = 1; m <= 2; m++) {
      mode = m == 1 ? "embutido" : "servidor"
      P[mode] = median(page[mode]); D[mode] = median(ds[mode]); R[mode] = median(raw[mode])
      printf "%-10s %18.1f %22.1f %20.1f\n", mode, P[mode], D[mode], R[mode]
    }
    printf "%-10s %18.2f %22.2f %20.2f\n", "serv/emb", P["servidor"] / P["embutido"], D["servidor"] / D["embutido"], R["servidor"] / R["embutido"]
    printf "AbreAgenda / comando puro do mesmo modo: embutido %.2f, servidor %.2f\n", P["embutido"] / R["embutido"], P["servidor"] / R["servidor"]
  }' "$tmp/figures.txt"
echo
echo "rodadas:"
cat "$tmp/figures.txt"
