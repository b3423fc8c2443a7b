#!/usr/bin/env bash
# The TLS proxy in front of the agenda server for the browser tests
# (tests/browser/support/clinic.js runs it when CLINIC_TEST_TLS_PROXY names
# this file) and the shell tests: Debian's nginx with the packaged site
# (packaging/nginx/agenda-clinica.conf) in a private configuration, a
# self-signed certificate for localhost made with openssl, on free loopback
# ports. Nothing of the machine's nginx is used or touched.
#   tls_proxy.sh start AGENDA_PORT FOLDER   starts it (FOLDER: a new, empty
#        folder it keeps its files in) and prints two lines: the HTTPS
#        address once it answers through to the agenda, then the plain HTTP
#        address of the site's redirect
#   tls_proxy.sh stop FOLDER                stops it and waits for it to end
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/lib/free-port.sh"
site=$root/packaging/nginx/agenda-clinica.conf

start() {
  local agenda_port=$1 dir=$2 attempt tls_port http_port i
  command -v nginx > /dev/null || { echo "nginx não está instalado (scripts/install-deps.sh)" >&2; exit 1; }
  mkdir -p "$dir/logs" "$dir/temp"
  # nginx's workers write request bodies under temp/.
  chmod 755 "$dir"
  chmod 1777 "$dir/temp"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost \
    -addext subjectAltName=DNS:localhost,IP:127.0.0.1 \
    -keyout "$dir/agenda.key" -out "$dir/agenda.crt" 2> "$dir/logs/openssl.log"
  for attempt in 1 2 3 4 5; do
    tls_port=$(free_port)
    http_port=$(free_port)
    # The site as a clinic installs it; only where it listens, where the
    # agenda and the certificate are, and its shared zones' names change.
    sed -e "s|listen 443 ssl http2;|listen 127.0.0.1:$tls_port ssl http2;|" \
        -e "s|listen 80;|listen 127.0.0.1:$http_port;|" \
        -e "/listen \[::\]:/d" \
        -e "s|server 127.0.0.1:3070;|server 127.0.0.1:$agenda_port;|" \
        -e "s|/etc/agenda-clinica/tls/|$dir/|" \
        "$site" > "$dir/site.conf"
    grep -q "127.0.0.1:$tls_port ssl" "$dir/site.conf" && grep -q "$dir/agenda.crt" "$dir/site.conf" &&
      grep -q "127.0.0.1:$agenda_port;" "$dir/site.conf" ||
      { echo "o site do nginx em $site mudou: ajuste tls_proxy.sh" >&2; exit 1; }
    cat > "$dir/nginx.conf" <<CONF
pid $dir/nginx.pid;
error_log $dir/logs/error.log;
worker_processes 1;
events { worker_connections 256; }
http {
  access_log $dir/logs/access.log;
  client_body_temp_path $dir/temp/body;
  proxy_temp_path $dir/temp/proxy;
  fastcgi_temp_path $dir/temp/fastcgi;
  uwsgi_temp_path $dir/temp/uwsgi;
  scgi_temp_path $dir/temp/scgi;
  include $dir/site.conf;
}
CONF
    if nginx -p "$dir" -c "$dir/nginx.conf" -e "$dir/logs/error.log" 2>> "$dir/logs/start.log"; then
      for i in $(seq 1 100); do
        if [ "$(curl -sk -o /dev/null -w '%{http_code}' "https://localhost:$tls_port/\$/saude")" = 200 ]; then
          printf 'https://localhost:%s/\nhttp://localhost:%s/\n' "$tls_port" "$http_port"
          return 0
        fi
        sleep 0.1
      done
      stop "$dir"
      cat "$dir/logs/error.log" >&2
      echo "o nginx não passou os pedidos ao servidor da agenda na porta $agenda_port" >&2
      exit 1
    fi
    grep -q "Address already in use" "$dir/logs/start.log" || break
  done
  cat "$dir/logs/start.log" >&2
  echo "o nginx não começou" >&2
  exit 1
}

stop() {
  local dir=$1 pid i
  [ -f "$dir/nginx.pid" ] || return 0
  pid=$(cat "$dir/nginx.pid")
  kill -QUIT "$pid" 2> /dev/null || true
  for i in $(seq 1 100); do
    kill -0 "$pid" 2> /dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2> /dev/null || true
  echo "o nginx (pid $pid) não parou em 10 s" >&2
  exit 1
}

case "${1:-}" in
  start) start "$2" "$3" ;;
  stop) stop "$2" ;;
  *) echo "uso: $0 start PORTA_DA_AGENDA PASTA | stop PASTA" >&2; exit 2 ;;
esac
