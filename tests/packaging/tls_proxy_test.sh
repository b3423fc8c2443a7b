#!/usr/bin/env bash
# The packaged nginx site (packaging/nginx/agenda-clinica.conf) in front of
# the real agenda-server, over HTTPS with a self-signed certificate
# (tls_proxy.sh): what a browser gets through it, as a table of method,
# Host and path against status; the session cookie is Secure behind it
# (CLINIC_HTTPS=1); the security headers come through; the plain HTTP site
# sends to HTTPS; nginx stops after.
#   tls_proxy_test.sh APP_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"
app=$1
export FIREBIRD=${FIREBIRD:-$app/firebird}
command -v nginx > /dev/null || skip "nginx não está instalado (scripts/install-deps.sh)"
tmp=$(mktemp -d /tmp/agenda-tls-teste-XXXXXX)
proxy="$(dirname "$0")/tls_proxy.sh"
trap 'bash "$proxy" stop "$tmp/nginx" || true; stop_agenda_server; rm -rf "$tmp" "${SERVER_LOG:-}"' EXIT

"$app/clinic-setup" --demo "$tmp/dados.fdb" > /dev/null
CLINIC_HTTPS=1 start_agenda_server "$app/agenda-server" "$tmp/dados.fdb"
mkdir "$tmp/nginx"
addresses=$(bash "$proxy" start "$SERVER_PORT" "$tmp/nginx")
https_url=$(sed -n 1p <<< "$addresses")
http_url=$(sed -n 2p <<< "$addresses")
tls_port=${https_url##*:}
tls_port=${tls_port%/}

# ask METHOD HOST PATH: one request through nginx (the TLS name is always
# localhost; HOST is the Host header the browser sends).
ask() {
  curl -sk -X "$1" -H "Host: $2" -D "$tmp/h" -o "$tmp/b" -w '%{http_code}' \
    --resolve "localhost:$tls_port:127.0.0.1" "https://localhost:$tls_port$3" || echo 000
}

while read -r method host path expected; do
  status=$(ask "$method" "$host" "$path")
  [ "$status" = "$expected" ] || fail "$method $path com Host $host pelo nginx: $status (esperado $expected)"
done << CASES
GET localhost:$tls_port /\$/saude 200
GET localhost:$tls_port /css/iw.css 200
GET evil.test:$tls_port / 421
GET evil.test:$tls_port /css/iw.css 421
POST evil.test:$tls_port /\$/async 421
DELETE localhost:$tls_port / 405
PROPFIND localhost:$tls_port /\$/submit 405
CASES

# The page through nginx: its session cookie is Secure, Strict and HttpOnly,
# and the headers that keep it out of other sites' frames come through once.
status=$(ask GET "localhost:$tls_port" /)
[ "$status" = 200 ] || fail "a página pelo nginx: $status"
headers=$(tr 'A-Z' 'a-z' < "$tmp/h")
grep -q '^set-cookie: sid=[0-9a-f]*; path=/; httponly; samesite=strict; secure' <<< "$headers" ||
  fail "o cookie da sessão atrás do HTTPS deveria ser Secure: $headers"
[ "$(grep -c "^content-security-policy: frame-ancestors 'none'" <<< "$headers")" = 1 ] ||
  fail "sem Content-Security-Policy (uma vez): $headers"
grep -q '^x-frame-options: deny' <<< "$headers" || fail "sem X-Frame-Options: $headers"
grep -q 'id="IWFORM"' "$tmp/b" || fail "a página não veio pelo nginx"

# The plain HTTP site sends to HTTPS.
status=$(curl -s -o /dev/null -D "$tmp/h" -w '%{http_code}' "$http_url") || status=000
[ "$status" = 301 ] || fail "o site HTTP deveria redirecionar: $status"
grep -qi '^location: https://localhost/' "$tmp/h" || fail "redirecionamento inesperado: $(cat "$tmp/h")"

pid=$(cat "$tmp/nginx/nginx.pid")
bash "$proxy" stop "$tmp/nginx"
! kill -0 "$pid" 2> /dev/null || fail "o nginx continua rodando"
echo "ok"
