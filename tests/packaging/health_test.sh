#!/usr/bin/env bash
# The monitoring answer GET /$/saude of the real agenda-server: 200 with the
# database in place, 503 with the reason in Portuguese once the file is gone
# (and one line in the operator's log), 200 again when it is back; never a
# session cookie.
#   health_test.sh APP_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"
app=$1
export FIREBIRD=${FIREBIRD:-$app/firebird}
tmp=$(mktemp -d /tmp/agenda-saude-XXXXXX)
trap 'stop_agenda_server; rm -rf "$tmp" "${SERVER_LOG:-}"' EXIT

start_demo_server "$app" "$tmp"

http GET '/$/saude'
[ "$HTTP_STATUS" = 200 ] || fail "com o banco presente: status $HTTP_STATUS ($HTTP_BODY)"
[ "$HTTP_BODY" = "ok: banco de dados acessível" ] || fail "corpo inesperado: $HTTP_BODY"
! grep -q '^set-cookie:' <<< "$HTTP_HEADERS" || fail "a resposta de saúde criou uma sessão: $HTTP_HEADERS"
grep -q '^cache-control: no-store' <<< "$HTTP_HEADERS" || fail "sem Cache-Control: no-store"
http HEAD '/$/saude'
[ "$HTTP_STATUS" = 200 ] || fail "HEAD: status $HTTP_STATUS"

# The database file disappears: after the shared result's second, 503.
mv "$tmp/dados.fdb" "$tmp/guardado.fdb"
sleep 1.2
http GET '/$/saude'
[ "$HTTP_STATUS" = 503 ] || fail "sem o banco: status $HTTP_STATUS ($HTTP_BODY)"
grep -qx 'indisponível: não foi possível abrir o banco de dados' <<< "$HTTP_BODY" ||
  fail "motivo inesperado: $HTTP_BODY"
# The answer is public: no path of the database and no engine text in it.
! grep -q 'fdb\|/' <<< "$HTTP_BODY" || fail "a resposta mostra o caminho do banco: $HTTP_BODY"
! grep -q '^set-cookie:' <<< "$HTTP_HEADERS" || fail "a resposta 503 criou uma sessão"
sleep 1.2
http GET '/$/saude'
[ "$HTTP_STATUS" = 503 ] || fail "sem o banco, segunda vez: status $HTTP_STATUS"
[ "$(grep -c 'Verificação de saúde: indisponível' "$SERVER_LOG")" = 1 ] ||
  fail "o registro do operador deveria ter uma linha sobre a falha: $(cat "$SERVER_LOG")"

# Back in place: 200 again, and the log says so.
mv "$tmp/guardado.fdb" "$tmp/dados.fdb"
sleep 1.2
http GET '/$/saude'
[ "$HTTP_STATUS" = 200 ] || fail "com o banco de volta: status $HTTP_STATUS ($HTTP_BODY)"
grep -q 'Verificação de saúde: o banco de dados voltou a responder' "$SERVER_LOG" || fail "sem a linha de volta no registro"
! grep -qi 'password\|senha=' "$SERVER_LOG" || fail "o registro mostra uma senha"

# A normal page still makes its session.
http GET '/'
[ "$HTTP_STATUS" = 200 ] || fail "página principal: status $HTTP_STATUS"
grep -q '^set-cookie: sid=' <<< "$HTTP_HEADERS" || fail "a página principal deveria criar a sessão"
echo "ok"
