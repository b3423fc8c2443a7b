#!/usr/bin/env bash
# Starts a private CUPS for tests: its own configuration, folders and free
# port under FOLDER, no system service touched, and a cups-pdf printer
# "PDF-Teste-<port>" set as its default, writing the printed PDFs to
# FOLDER/saida (cups-pdf's settings for that queue alone go to
# /etc/cups/cups-pdf-<queue>.conf, the one place it reads; stop removes it).
#
#   scripts/private-cups.sh start FOLDER [PORT]  prints CUPS_SERVER=127.0.0.1:<port>
#                                          PDF_OUT=<folder>, PRINTER=<queue>
#   scripts/private-cups.sh stop FOLDER    stops that CUPS
#
# Exit status 3 (with the reason on standard error) when CUPS or cups-pdf is
# not installed here, so a test can skip with a clear message. Bounded in
# time: gives up after 20 seconds.
set -euo pipefail
cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "uso: $0 start|stop PASTA" >&2; exit 2; }

if [ "$cmd" = stop ]; then
  if [ -f "$dir/cupsd.pid" ]; then
    pid=$(cat "$dir/cupsd.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    rm -f "$dir/cupsd.pid"
  fi
  if [ -f "$dir/queue-conf" ]; then
    rm -f "$(cat "$dir/queue-conf")" "$dir/queue-conf"
  fi
  exit 0
fi
[ "$cmd" = start ] || { echo "uso: $0 start|stop PASTA" >&2; exit 2; }

cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
[ -x "$cupsd" ] || { echo "CUPS (cupsd) não está instalado" >&2; exit 3; }
[ -x /usr/lib/cups/backend/cups-pdf ] || { echo "cups-pdf (printer-driver-cups-pdf) não está instalado" >&2; exit 3; }
command -v lpadmin >/dev/null || { echo "lpadmin (cups-client) não está instalado" >&2; exit 3; }
ppd=$(ls /usr/share/ppd/cups-pdf/*.ppd 2>/dev/null | head -n1 || true)
[ -n "$ppd" ] || { echo "o PPD do cups-pdf não foi encontrado" >&2; exit 3; }

mkdir -p "$dir"/{conf,spool,cache,state,logs,saida,tmp,pdf-spool}
# cups-pdf writes as the job's user: it must reach its folders.
chmod 755 "$dir"
chmod 1777 "$dir/saida" "$dir/tmp" "$dir/pdf-spool"
# The port: the third argument (a free one the caller picked), else one the
# kernel hands out now.
port=${3:-$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')}
user=$(id -un)
cat > "$dir/conf/cups-files.conf" <<CONF
ServerRoot $dir/conf
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
AccessLog $dir/logs/access_log
ErrorLog $dir/logs/error_log
PageLog $dir/logs/page_log
SystemGroup root $(id -gn)
Sandboxing Relaxed
CONF
cat > "$dir/conf/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
LogLevel warn
Browsing No
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
# cups-pdf reads its settings only from /etc/cups, per queue: this queue's
# own file (a name no other queue has), removed by "stop".
queue=PDF-Teste-$port
queue_conf=/etc/cups/cups-pdf-$queue.conf
[ -w /etc/cups ] || { echo "sem permissão para escrever $queue_conf (cups-pdf só lê /etc/cups)" >&2; exit 3; }
echo "$queue_conf" > "$dir/queue-conf"
cat > "$queue_conf" <<CONF
Out $dir/saida
Spool $dir/pdf-spool
Log $dir/logs
LogType 3
AnonDirName $dir/saida
Label 0
UserUMask 0000
Grp root
CONF
mkdir -p "$dir/conf/ppd"

"$cupsd" -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" \
  </dev/null >"$dir/logs/cupsd.out" 2>&1 &
echo $! > "$dir/cupsd.pid"
export CUPS_SERVER=127.0.0.1:$port
ready=
for _ in $(seq 1 100); do
  if lpstat -r 2>/dev/null | grep -q "scheduler is running"; then ready=1; break; fi
  kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null || break
  sleep 0.2
done
if [ -z "$ready" ]; then
  echo "o CUPS particular não respondeu: $(tail -n 5 "$dir/logs/cupsd.out" "$dir/logs/error_log" 2>/dev/null)" >&2
  "$0" stop "$dir"
  exit 3
fi
# pdftocairo keeps the text of the page as text in the printed PDF (the
# default renderer, Ghostscript, turns it into shapes pdftotext cannot read).
timeout 20 lpadmin -p "$queue" -E -v "cups-pdf:/$queue" -P "$ppd" \
  -o pdftops-renderer-default=pdftocairo 2>/dev/null
timeout 20 lpadmin -d "$queue"
echo "CUPS_SERVER=$CUPS_SERVER"
echo "PDF_OUT=$dir/saida"
echo "PRINTER=$queue"
