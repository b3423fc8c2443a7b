#!/usr/bin/env bash
# Installs what is missing, builds, and runs the clinic on port 3070
# (CLINIC_PORT) with its demo database, build/app/dados/dados.fdb.
#
# The database is served by a private Firebird server in Super mode started
# for this run (scripts/firebird-private-server.sh: Debian's server binary
# with the project's own configuration, loopback on a free port, a new
# random SYSDBA password in build/app/servidor-firebird/senha readable by its
# owner only, nothing installed or started system-wide). It starts before
# the agenda server and stops after it (Ctrl-C or SIGTERM stops both). The
# demo database is created through it when none exists; one made earlier,
# embedded or not, is kept, brought up to date and served through it.
#
# CLINIC_DB=host:path uses that Firebird server instead; CLINIC_DB=/a/plain/path
# opens that file with the embedded engine (no private server).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$root/build}"
app="$build/app"
export FIREBIRD="${FIREBIRD:-$app/firebird}"
demo="$app/dados/dados.fdb"

if [ "${1:-}" = "--pelo-servidor-privado" ]; then
  # Run again inside the private server (below): the demo database through it.
  export CLINIC_DB="$CLINIC_FB_SERVER:$demo"
  mkdir -p "$app/dados"
  if [ -e "$demo" ]; then "$app/clinic-setup" --upgrade "$CLINIC_DB"; else "$app/clinic-setup" --demo "$CLINIC_DB"; fi
  exec "$app/agenda-server"
fi

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
if [ -z "${CLINIC_DB:-}" ]; then
  exec bash "$root/scripts/firebird-private-server.sh" --keep "$app/servidor-firebird" -- \
    bash "$0" --pelo-servidor-privado
fi
case "$CLINIC_DB" in
  *:*) "$app/clinic-setup" --upgrade "$CLINIC_DB" ;;  # a database on a Firebird server
  *)
    # The embedded engine, asked for with a plain path.
    if [ -e "$CLINIC_DB" ]; then
      # A database made by an earlier version is brought up to date (idempotent).
      "$app/clinic-setup" --upgrade "$CLINIC_DB"
    else
      "$app/clinic-setup" --demo "$CLINIC_DB"
    fi ;;
esac
exec "$app/agenda-server"
