#!/usr/bin/env bash
# Fields and log lines of the real agenda-server: a field of 1,000,000
# characters posted by the agenda page's own session (its page and token) is
# refused with a Portuguese sentence, is not echoed back, leaves the page as
# it was, and reaches the operator's log as one short line naming the
# failure (an event name of 1,000,000 bytes is told by its size); a field
# name of 1,000,000 bytes too. No line passes 2 KB; the log stays small.
#   long_field_test.sh APP_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"
app=$1
export FIREBIRD=${FIREBIRD:-$app/firebird}
tmp=$(mktemp -d /tmp/agenda-campo-XXXXXX)
trap 'stop_agenda_server; rm -rf "$tmp" "${SERVER_LOG:-}"' EXIT

"$app/clinic-setup" --demo "$tmp/dados.fdb" > /dev/null
start_agenda_server "$app/agenda-server" "$tmp/dados.fdb"
base="http://127.0.0.1:$SERVER_PORT"

curl -s -c "$tmp/jar" -o "$tmp/page.html" "$base/"
page=$(sed -n 's/.*id="IW_PAGE" name="IW_PAGE" value="\([0-9]*\)".*/\1/p' "$tmp/page.html" | head -1)
token=$(sed -n 's/.*id="IW_TOKEN" name="IW_TOKEN" value="\([^"]*\)".*/\1/p' "$tmp/page.html" | head -1)
[ -n "$page" ] && [ -n "$token" ] || fail "a página da agenda não trouxe IW_PAGE e IW_TOKEN"
head -c 1000000 /dev/zero | tr '\0' 'x' > "$tmp/long"

# post NAME_FILE VALUE_FILE: an event of the page with one more field.
post() {
  { printf 'IW_PAGE=%s&IW_TOKEN=%s&IW_EVENT=' "$page" "$token"; cat "$1"; printf '.OnAsyncClick&'
    cat "$2"; printf '=x'; } > "$tmp/body"
  curl -s -b "$tmp/jar" -o "$tmp/answer" -w '%{http_code}' -H "Origin: $base" \
    -H 'Content-Type: application/x-www-form-urlencoded' --data-binary "@$tmp/body" "$base/\$/async"
}
printf 'BTNNADA' > "$tmp/short"
while read -r event name; do
  status=$(post "$tmp/$event" "$tmp/$name")
  [ "$status" = 400 ] || fail "campo longo ($event, $name): status $status"
  grep -q 'Um campo tem mais de 10.000 caracteres e não foi aceito. Nada foi gravado' "$tmp/answer" ||
    fail "sem a mensagem em português: $(head -c 300 "$tmp/answer")"
  [ "$(wc -c < "$tmp/answer")" -lt 1000 ] || fail "a resposta devolveu o texto: $(wc -c < "$tmp/answer") bytes"
done << CASES
long short
short long
CASES

# Every line of the log within 2 KB (20 bytes for the date before it), the
# refusals logged, the whole log small.
awk 'length($0) > 2048 + 20 { print NR ": " length($0); bad = 1 } END { exit bad }' "$SERVER_LOG" ||
  fail "linha do registro com mais de 2 KB"
[ "$(grep -c 'tem mais de 10.000 caracteres' "$SERVER_LOG")" -ge 2 ] ||
  fail "as recusas não foram registradas: $(cat "$SERVER_LOG")"
[ "$(wc -c < "$SERVER_LOG")" -lt 50000 ] || fail "o registro cresceu $(wc -c < "$SERVER_LOG") bytes"

# The page is still there, as it was.
[ "$(curl -s -b "$tmp/jar" -o /dev/null -w '%{http_code}' "$base/")" = 200 ] || fail "a página não abriu de novo"
echo "ok"
