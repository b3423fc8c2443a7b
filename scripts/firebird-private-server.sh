#!/usr/bin/env bash
# Runs a command against a private Firebird server (Debian's
# firebird3.0-server, Super mode) started just for it: its own configuration,
# security database, lock and temporary folders under one folder, listening
# on loopback on a free port. No system service is used or needed.
#
#   scripts/firebird-private-server.sh [--keep DIR] -- COMMAND [ARGS...]
#
# The command sees:
#   CLINIC_TEST_FB_SERVER=localhost/<port>   prefix for "<prefix>:/path/file.fdb"
#   CLINIC_DB_USER=SYSDBA, CLINIC_DB_PASSWORD=<random>   the server's login
#   ISC_USER, ISC_PASSWORD                   the same, for isql-fb and gbak
#   CLINIC_TEST_FB_CONTROL=<folder>/control   "control stop" takes the server
#                                            away (SIGKILL), "control start"
#                                            brings it back on the same port
#                                            (tests of connections that heal)
#   CLINIC_FB_SERVER                         the same prefix (not only for tests)
# The password is also in <folder>/senha, readable by its owner only; each
# start makes a new one. SIGTERM or SIGINT to this script is passed on to
# the command as SIGTERM; the server stops when the command has ended (it
# is started before the command and stopped after it). The folder is removed
# unless --keep DIR names it. Exit status: the command's. Runs as any user;
# the server runs as that user and opens databases with its rights.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib/free-port.sh"

keep=""
if [ "${1:-}" = "--keep" ]; then keep=$2; shift 2; fi
[ "${1:-}" = "--" ] && shift
[ $# -gt 0 ] || { echo "uso: $0 [--keep PASTA] -- COMANDO [ARGUMENTOS...]" >&2; exit 2; }

server=/usr/sbin/firebird
[ -x "$server" ] || { echo "$0: $server não existe; instale o pacote firebird3.0-server" >&2; exit 1; }
system_root=""
for d in /usr/lib/*/firebird/3.0 /usr/lib/firebird/3.0; do
  [ -e "$d/firebird.msg" ] && { system_root=$d; break; }
done
[ -n "$system_root" ] || { echo "$0: Firebird 3.0 não encontrado; instale firebird3.0-server-core" >&2; exit 1; }

if [ -n "$keep" ]; then folder=$keep; mkdir -p "$folder"; else folder=$(mktemp -d /tmp/firebird-privado-XXXXXX); fi
folder=$(cd "$folder" && pwd)
root=$folder/root
mkdir -p "$root" "$folder/lock" "$folder/tmp"
for item in firebird.msg intl plugins lib UDF plugins.conf; do
  [ -e "$system_root/$item" ] && ln -sfn "$system_root/$item" "$root/$item"
done
password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
(umask 077 && printf '%s\n' "$password" > "$folder/senha")
# A kept folder's security database of an earlier start had another password.
rm -f "$root/security3.fdb"

pid=""
cleanup() {
  [ -f "$folder/server.pid" ] && pid=$(cat "$folder/server.pid")
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  [ -n "$keep" ] || rm -rf "$folder"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

write_conf() {
  cat > "$root/firebird.conf" <<CONF
ServerMode = Super
RemoteServicePort = $1
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $root/security3.fdb
UdfAccess = None
CONF
}

fb_env=(env FIREBIRD="$root" FIREBIRD_LOCK="$folder/lock" FIREBIRD_TMP="$folder/tmp")
write_conf 0
# The security database with the one login, made with the embedded engine.
printf "CREATE DATABASE '%s';\nCREATE USER SYSDBA PASSWORD '%s';\nCOMMIT;\n" "$root/security3.fdb" "$password" |
  "${fb_env[@]}" isql-fb -q -user SYSDBA > "$folder/security.log" 2>&1 ||
  { echo "$0: não foi possível criar o banco de segurança:" >&2; cat "$folder/security.log" >&2; exit 1; }

port=""
for attempt in 1 2 3 4 5; do
  candidate=$(free_port)
  write_conf "$candidate"
  "${fb_env[@]}" "$server" > "$folder/server.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 200); do
    if listening_pid_has_port "$pid" "$candidate"; then port=$candidate; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$port" ] && break
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
done
[ -n "$port" ] || { echo "$0: o servidor Firebird não começou a escutar:" >&2; cat "$folder/server.log" >&2; exit 1; }
echo "$pid" > "$folder/server.pid"

# The control script: stop and start the same server under running tests.
cat > "$folder/control" <<CONTROL
#!/usr/bin/env bash
set -euo pipefail
. "$here/lib/free-port.sh"
pidfile="$folder/server.pid"
case "\${1:-}" in
  stop)
    pid=\$(cat "\$pidfile")
    kill -KILL "\$pid" 2>/dev/null || true
    for _ in \$(seq 1 100); do listening_pid_has_port "\$pid" $port || exit 0; sleep 0.1; done
    echo "control: o servidor não parou" >&2; exit 1 ;;
  start)
    env FIREBIRD="$root" FIREBIRD_LOCK="$folder/lock" FIREBIRD_TMP="$folder/tmp" "$server" \
      < /dev/null >> "$folder/server.log" 2>&1 &
    pid=\$!
    echo "\$pid" > "\$pidfile"
    for _ in \$(seq 1 300); do listening_pid_has_port "\$pid" $port && exit 0; sleep 0.1; done
    echo "control: o servidor não voltou a escutar" >&2; exit 1 ;;
  *) echo "uso: control stop|start" >&2; exit 2 ;;
esac
CONTROL
chmod 755 "$folder/control"
export CLINIC_TEST_FB_CONTROL="$folder/control"

export CLINIC_TEST_FB_SERVER="localhost/$port" CLINIC_FB_SERVER="localhost/$port"
export CLINIC_DB_USER=SYSDBA CLINIC_DB_PASSWORD="$password" ISC_USER=SYSDBA ISC_PASSWORD="$password"
# The command runs as a child whose stop is asked for on SIGTERM or SIGINT;
# the server is stopped (cleanup) only once it has ended.
"$@" <&0 &
child=$!
trap 'kill -TERM "$child" 2>/dev/null || true' INT TERM
set +e
while :; do
  wait "$child"
  status=$?
  kill -0 "$child" 2>/dev/null || break
done
set -e
exit "$status"
