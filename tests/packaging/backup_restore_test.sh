#!/usr/bin/env bash
# The backup and restore commands of the package, run from the source tree
# against this build: a backup of a LIVE demo database (agenda-server
# attached, a session open), the retention of the newest 14 copies, then the
# restore into a new database that has the same rows table by table and on
# which "gfix -v -full" finds nothing; the restore never overwrites; the
# same copy restored through a Firebird server (moving to a server).
#   backup_restore_test.sh APP_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"
app=$1
bin=$root_dir/packaging/bin
export FIREBIRD=${FIREBIRD:-$app/firebird}
tmp=$(mktemp -d /tmp/agenda-copia-XXXXXX)
trap 'stop_agenda_server; rm -rf "$tmp" "${SERVER_LOG:-}"' EXIT
# The commands read these instead of the installed package's files.
export AGENDA_CLINICA_CONF=/dev/null AGENDA_CLINICA_LOCATION=/dev/null AGENDA_CLINICA_SECRET=/dev/null CLINIC_SERVICE_USER=
export CLINIC_DB=$tmp/dados.fdb CLINIC_BACKUP_DIR=$tmp/copias CLINIC_BACKUP_KEEP=14

"$app/clinic-setup" --demo "$CLINIC_DB" > /dev/null
start_agenda_server "$app/agenda-server" "$CLINIC_DB"
http GET '/'
[ "$HTTP_STATUS" = 200 ] || fail "a página da agenda não abriu: $HTTP_STATUS"

# Older copies: 15 days that are not today.
mkdir -p "$CLINIC_BACKUP_DIR"
for day in $(seq -w 1 15); do echo velha > "$CLINIC_BACKUP_DIR/agenda-2020-01-$day.fbk"; done
echo "não é uma cópia" > "$CLINIC_BACKUP_DIR/anotacoes.txt"
started=$(date +%F)
"$bin/agenda-clinica-backup" > "$tmp/copia.log" 2>&1 || { cat "$tmp/copia.log" >&2; fail "a cópia falhou"; }
today=$(written_copy "$tmp/copia.log")
case "$today" in
  "$CLINIC_BACKUP_DIR/agenda-$started.fbk" | "$CLINIC_BACKUP_DIR/agenda-$(date +%F).fbk") ;;
  *) fail "a cópia não tem o nome do dia: \"$today\" ($(cat "$tmp/copia.log"))" ;;
esac
[ -s "$today" ] || fail "a cópia de hoje não existe"
count=$(ls "$CLINIC_BACKUP_DIR"/agenda-*.fbk | wc -l)
[ "$count" = 14 ] || fail "deveriam ficar 14 cópias, ficaram $count"
[ ! -e "$CLINIC_BACKUP_DIR/agenda-2020-01-02.fbk" ] || fail "a cópia mais antiga ficou"
[ -e "$CLINIC_BACKUP_DIR/agenda-2020-01-03.fbk" ] || fail "uma cópia recente foi apagada"
[ -e "$CLINIC_BACKUP_DIR/anotacoes.txt" ] || fail "um arquivo que não é cópia foi apagado"
[ -z "$(ls -A "$CLINIC_BACKUP_DIR" | grep parcial || true)" ] || fail "ficou um arquivo parcial"
stop_agenda_server

"$bin/agenda-clinica-restore" "$today" "$tmp/restaurado.fdb" > "$tmp/restauro.log" 2>&1 ||
  { cat "$tmp/restauro.log" >&2; fail "a restauração falhou"; }
grep -q "não encontrou problemas" "$tmp/restauro.log" || fail "a restauração não validou: $(cat "$tmp/restauro.log")"
[ -z "$(gfix -v -full "$tmp/restaurado.fdb" 2>&1)" ] || fail "gfix -v -full encontrou problemas"

# Same rows, table by table.
isql() { isql-fb -q -ch UTF8 -user SYSDBA "$1"; }
tables=$(echo "SET HEADING OFF; SELECT TRIM(RDB\$RELATION_NAME) FROM RDB\$RELATIONS
  WHERE COALESCE(RDB\$SYSTEM_FLAG, 0) = 0 AND RDB\$VIEW_BLR IS NULL ORDER BY 1;" | isql "$CLINIC_DB" | awk 'NF')
[ "$(wc -w <<< "$tables")" -ge 10 ] || fail "tabelas não encontradas: $tables"
rows=0
for table in $tables; do
  query="SET LIST ON; SELECT * FROM $table ORDER BY 1;"
  echo "$query" | isql "$CLINIC_DB" > "$tmp/original.txt"
  echo "$query" | isql "$tmp/restaurado.fdb" > "$tmp/restaurado.txt"
  cmp -s "$tmp/original.txt" "$tmp/restaurado.txt" || {
    diff "$tmp/original.txt" "$tmp/restaurado.txt" | head -20 >&2
    fail "a tabela $table difere depois da restauração"
  }
  rows=$((rows + $(grep -c '^$' "$tmp/original.txt" || true)))
done
[ "$rows" -gt 100 ] || fail "poucas linhas comparadas ($rows): o banco de demonstração deveria ter mais"

# The restore never overwrites a database.
if "$bin/agenda-clinica-restore" "$today" "$tmp/restaurado.fdb" > "$tmp/de-novo.log" 2>&1; then
  fail "a restauração sobre um banco existente deveria ser recusada"
fi
grep -q "já existe" "$tmp/de-novo.log" || fail "mensagem inesperada: $(cat "$tmp/de-novo.log")"

# Moving to a Firebird server: the same copy restored through Debian's
# server (a private one on a free port) is valid and has the same rows.
export TODAY_COPY=$today BIN=$bin SERVER_FILE=$tmp/servidor.fdb ORIGINAL=$CLINIC_DB
"$root_dir/scripts/firebird-private-server.sh" -- bash -c '
  set -euo pipefail
  remote="$CLINIC_TEST_FB_SERVER:$SERVER_FILE"
  "$BIN/agenda-clinica-restore" "$TODAY_COPY" "$remote" > /dev/null
  count() { echo "SET HEADING OFF; SELECT COUNT(*) FROM HORASAGENDAMENTO;" | isql-fb -q -user SYSDBA "$1" | awk "NF {print \$1}"; }
  n=$(count "$remote")
  [ -n "$n" ] && [ "$n" -gt 0 ] && [ "$n" = "$(count "$ORIGINAL")" ] ||
    { echo "FALHOU: linhas diferentes no servidor ($n)" >&2; exit 1; }
' || fail "a restauração através do servidor Firebird falhou"
echo "ok: $(wc -w <<< "$tables") tabelas e cerca de $rows linhas iguais; restaurada também através de um servidor"
