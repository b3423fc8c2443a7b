#!/usr/bin/env bash
# Installs what is missing, builds, creates the embedded demo database when
# none exists (or brings an existing one up to date), and starts the server
# on port 3070 (CLINIC_PORT).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
app="${BUILD_DIR:-$root/build}/app"
export FIREBIRD="${FIREBIRD:-$app/firebird}"
db="${CLINIC_DB:-$app/dados/dados.fdb}"
if [ ! -e "$db" ]; then
  "$app/clinic-setup" --demo "$db"
else
  # A database made by an earlier version is brought up to date (idempotent).
  "$app/clinic-setup" --upgrade "$db"
fi
exec "$app/agenda-server"
