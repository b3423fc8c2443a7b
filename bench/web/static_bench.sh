#!/usr/bin/env bash
# Static file throughput of web::HttpServer beside nginx, same file, same
# load tool (wrk), same run, both on loopback. Target: ours >= 0.5 x nginx.
#
# Usage: bench/web/static_bench.sh [BUILD_DIR] [SECONDS] [CONNECTIONS]
#   BUILD_DIR defaults to build-websrv; the target web_static_server is built there.
set -euo pipefail

repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$repo/build-websrv}"
seconds="${2:-10}"
connections="${3:-50}"

need=()
command -v wrk >/dev/null || need+=(wrk)
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || need+=(nginx)
if [ ${#need[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${need[@]}" >/dev/null
fi
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"

cmake --build "$build" -j2 --target web_static_server >/dev/null
server_bin="$build/bench/web/web_static_server"

work="$(mktemp -d /tmp/web-static-bench.XXXXXX)"
ours_pid=""
nginx_pid=""
cleanup() {
  [ -n "$ours_pid" ] && kill "$ours_pid" 2>/dev/null && wait "$ours_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# The file: a 20 KiB script, the size of a typical page library file.
mkdir -p "$work/www/js" "$work/nginx"
head -c 20480 /dev/urandom | base64 -w 100 | head -c 20480 > "$work/www/js/bench.js"
chmod -R a+rX "$work"

ours_port="$(free_port)"
"$server_bin" "$work/www" "$ours_port" > "$work/ours.out" 2> "$work/ours.err" &
ours_pid=$!

nginx_port="$(free_port)"
cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 2;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  types { text/javascript js; }
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
    add_header Cache-Control no-cache;
  }
}
CONF
"$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" &
nginx_pid=$!

wait_port() { for _ in $(seq 100); do curl -fs -o /dev/null "http://127.0.0.1:$1/js/bench.js" && return 0; sleep 0.1; done; echo "server on $1 did not start" >&2; exit 1; }
wait_port "$ours_port"
wait_port "$nginx_port"

run_wrk() {  # prints requests per second
  wrk -t2 -c"$connections" -d"${seconds}s" --latency "http://127.0.0.1:$1/js/bench.js" > "$work/wrk-$1.txt"
  awk '/Requests\/sec/ {print $2}' "$work/wrk-$1.txt"
}

# Warm both, then measure each twice, alternating, and keep the best.
wrk -t2 -c10 -d2s "http://127.0.0.1:$ours_port/js/bench.js" >/dev/null
wrk -t2 -c10 -d2s "http://127.0.0.1:$nginx_port/js/bench.js" >/dev/null
best() { python3 -c "import sys; print(max(float(a) for a in sys.argv[1:]))" "$@"; }
o1="$(run_wrk "$ours_port")"; n1="$(run_wrk "$nginx_port")"
o2="$(run_wrk "$ours_port")"; n2="$(run_wrk "$nginx_port")"
ours="$(best "$o1" "$o2")"
theirs="$(best "$n1" "$n2")"
ratio="$(python3 -c "print(f'{$ours/$theirs:.2f}')")"

echo "file: 20 KiB, wrk -t2 -c$connections -d${seconds}s, keep-alive, loopback, $(nproc) cores"
echo "web::HttpServer: $ours requests/s (runs: $o1, $o2)"
grep -E "^ *(Latency |50%|99%)" "$work/wrk-$ours_port.txt" | sed 's/^/  /'
echo "nginx:           $theirs requests/s (runs: $n1, $n2)"
grep -E "^ *(Latency |50%|99%)" "$work/wrk-$nginx_port.txt" | sed 's/^/  /'
echo "ratio: $ratio (target >= 0.5)"
python3 -c "import sys; sys.exit(0 if $ours/$theirs >= 0.5 else 1)" && echo PASS || { echo FAIL; exit 1; }
