# Helpers of the shell tests in this folder (sourced, not run):
#   fail MESSAGE            prints "FALHOU: MESSAGE" and exits 1
#   skip MESSAGE            prints the reason and exits 77 (CTest: skipped)
#   start_agenda_server EXE DB [RUNNER...]   starts the server on a free
#                           loopback port (SERVER_PORT, SERVER_PID,
#                           SERVER_LOG); RUNNER prefixes the command (for
#                           instance "setpriv ... --"), which ends in
#                           "env CLINIC_DB=... EXE"; the environment passes
#                           through
#   stop_agenda_server      SIGTERM, waits; fails if it does not end in 15 s
#   http METHOD PATH        one request to the server: HTTP_STATUS, HTTP_BODY,
#                           HTTP_HEADERS (lower-case names)
#   written_copy LOG        the copy agenda-clinica-backup says in LOG it
#                           wrote, named after the day it ran (a date taken
#                           again after the run names another day when the
#                           run crossed midnight)
root_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root_dir/scripts/lib/free-port.sh"

fail() { echo "FALHOU: $*" >&2; exit 1; }
skip() { echo "TESTE PULADO: $*"; exit 77; }

written_copy() {
  sed -n 's/^agenda-clinica-backup: cópia gravada em \(.*\) ([0-9]* bytes)$/\1/p' "$1"
}

start_agenda_server() {
  local exe=$1 db=$2
  shift 2
  SERVER_LOG=$(mktemp /tmp/agenda-server-log-XXXXXX)
  chmod 666 "$SERVER_LOG"
  local attempt
  for attempt in 1 2 3 4 5; do
    SERVER_PORT=$(free_port)
    "$@" env CLINIC_DB="$db" CLINIC_PORT="$SERVER_PORT" CLINIC_ADDRESS=127.0.0.1 "$exe" > "$SERVER_LOG" 2>&1 &
    SERVER_PID=$!
    local i
    for i in $(seq 1 200); do
      if curl -s -o /dev/null "http://127.0.0.1:$SERVER_PORT/favicon-inexistente" &&
         grep -q "ouvindo na porta $SERVER_PORT" "$SERVER_LOG"; then
        return 0
      fi
      kill -0 "$SERVER_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
    grep -q "já está em uso" "$SERVER_LOG" || break
  done
  cat "$SERVER_LOG" >&2
  fail "o servidor $exe não começou a atender"
}

# A new demo database in folder $2 and the agenda server $1/agenda-server on it.
start_demo_server() {
  local app=$1 dir=$2
  "$app/clinic-setup" --demo "$dir/dados.fdb" > /dev/null
  start_agenda_server "$app/agenda-server" "$dir/dados.fdb"
}

stop_agenda_server() {
  [ -n "${SERVER_PID:-}" ] || return 0
  kill -TERM "$SERVER_PID" 2>/dev/null || true
  local i
  for i in $(seq 1 150); do
    kill -0 "$SERVER_PID" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$SERVER_PID" 2>/dev/null; then
    kill -KILL "$SERVER_PID" 2>/dev/null || true
    fail "o servidor não parou em 15 s depois do SIGTERM"
  fi
  wait "$SERVER_PID" 2>/dev/null || true
  SERVER_PID=""
}

http() {
  local method=$1 path=$2 out
  out=$(mktemp)
  local how=(-X "$method")
  [ "$method" = HEAD ] && how=(-I)
  HTTP_STATUS=$(curl -s "${how[@]}" -D "$out.h" -o "$out" -w '%{http_code}' \
                "http://127.0.0.1:$SERVER_PORT$path") || HTTP_STATUS=000
  HTTP_BODY=$(cat "$out")
  HTTP_HEADERS=$(tr 'A-Z' 'a-z' < "$out.h")
  rm -f "$out" "$out.h"
}
