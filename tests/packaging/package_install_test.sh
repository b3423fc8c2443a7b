#!/usr/bin/env bash
# The Debian package, built with CPack from this build and installed on this
# machine (root only; skipped with a message otherwise, or when a package
# agenda-clinica is already installed here, which the test never touches):
#   contents and declared dependencies; dpkg -i: user, empty database owned
#   by the service, password file modes, units enabled and clean under
#   "systemd-analyze verify"; the installed server started by hand on a free
#   port against a scratch database, a page and the health answer fetched,
#   stopped; the installed backup and restore commands; a reinstall that
#   keeps the database; dpkg -r and --purge that keep it; an install over a
#   kept database of an earlier version upgrades it; the database moved
#   to a Firebird server with agenda-clinica-usar-servidor and served from
#   there; a purge asked to remove the data that does. When systemd runs, the service itself too.
#   package_install_test.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"
build=$1
[ "$(id -u)" = 0 ] || skip "instalar o pacote exige root (rode como root para testar o pacote)"
command -v dpkg > /dev/null && command -v dpkg-deb > /dev/null || skip "dpkg não está disponível"
command -v cpack > /dev/null || skip "cpack não está disponível"

# One package test at a time on this machine (dpkg has one database).
exec 9> /run/lock/agenda-clinica-teste-pacote.lock
flock -w 900 9 || fail "outro teste do pacote não terminou em 15 minutos"
if dpkg-query -W -f='${Status}' agenda-clinica 2>/dev/null | grep -q "installed"; then
  skip "o pacote agenda-clinica já está instalado nesta máquina; o teste não mexe nele"
fi
for path in /var/lib/agenda-clinica /var/backups/agenda-clinica /etc/agenda-clinica; do
  [ ! -e "$path" ] || skip "$path já existe nesta máquina; o teste não mexe nele"
done
user_existed=no
getent passwd agenda > /dev/null && user_existed=yes

APP=/usr/lib/agenda-clinica
tmp=$(mktemp -d /tmp/agenda-pacote-XXXXXX)
chmod 755 "$tmp"
installed=no
cleanup() {
  stop_agenda_server || true
  if [ "$installed" = yes ]; then
    AGENDA_CLINICA_APAGAR_DADOS=sim dpkg --purge agenda-clinica > /dev/null 2>&1 || true
  fi
  rm -rf /var/lib/agenda-clinica /var/backups/agenda-clinica /etc/agenda-clinica "$tmp" "${SERVER_LOG:-}"
  if [ "$user_existed" = no ] && getent passwd agenda > /dev/null; then deluser --system agenda > /dev/null 2>&1 || true; fi
  if [ "$user_existed" = no ] && getent group agenda > /dev/null; then delgroup --system agenda > /dev/null 2>&1 || true; fi
}
trap cleanup EXIT

# ------------------------------------------------------------ build it
rm -f "$build"/pacote/agenda-clinica_*.deb
(cd "$build" && cpack -G DEB --config CPackConfig.cmake > "$tmp/cpack.log" 2>&1) ||
  { cat "$tmp/cpack.log" >&2; fail "cpack -G DEB falhou"; }
deb=$(ls "$build"/pacote/agenda-clinica_*.deb)
echo "pacote: $deb ($(stat -c %s "$deb") bytes; instalado: $(dpkg-deb -f "$deb" Installed-Size) KiB)"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libfbclient2 libcairo2 firebird3.0-server-core firebird3.0-utils fonts-liberation adduser; do
  grep -q "$needed" <<< "$depends" || fail "dependência $needed não declarada: $depends"
done
dpkg-deb -c "$deb" > "$tmp/conteudo.txt"
for file in ./usr/lib/agenda-clinica/agenda-server ./usr/lib/agenda-clinica/impressor \
            ./usr/lib/agenda-clinica/clinic-setup ./usr/lib/agenda-clinica/Templates/fprincipal.html \
            ./usr/lib/agenda-clinica/wwwroot/lib/jquery/jquery.min.js ./usr/lib/agenda-clinica/wwwroot/pdf/404.pdf \
            ./usr/lib/agenda-clinica/files/relatorios/prontuario.rtm ./usr/lib/agenda-clinica/firebird/firebird.conf \
            ./usr/lib/agenda-clinica/firebird/plugins ./lib/systemd/system/agenda-clinica.service \
            ./lib/systemd/system/agenda-clinica-backup.timer ./etc/default/agenda-clinica \
            ./usr/sbin/agenda-clinica-backup ./usr/sbin/agenda-clinica-restore \
            ./usr/sbin/agenda-clinica-usar-servidor; do
  grep -q " $file\( ->.*\)\?$" "$tmp/conteudo.txt" || fail "o pacote não tem $file"
done
! grep -q 'consulta-.*\.pdf\|\.fdb$' "$tmp/conteudo.txt" || fail "o pacote leva fichas ou bancos da compilação"

# ------------------------------------------------------------ install
dpkg -i "$deb" > "$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log" >&2; fail "dpkg -i falhou"; }
installed=yes
getent passwd agenda > /dev/null || fail "o usuário agenda não foi criado"
db=/var/lib/agenda-clinica/dados.fdb
[ -f "$db" ] || fail "o banco $db não foi criado"
[ "$(stat -c %U "$db")" = agenda ] || fail "o banco pertence a $(stat -c %U "$db"), não ao serviço"
[ "$(stat -c '%a %U %G' /etc/agenda-clinica/senha-banco)" = "640 root agenda" ] ||
  fail "arquivo de senha com permissões $(stat -c '%a %U %G' /etc/agenda-clinica/senha-banco)"
[ -f /etc/default/agenda-clinica ] || fail "sem /etc/default/agenda-clinica"
for link in multi-user.target.wants/agenda-clinica.service timers.target.wants/agenda-clinica-backup.timer; do
  [ -L "/etc/systemd/system/$link" ] || fail "unidade não habilitada: $link"
done
verify=$(systemd-analyze verify /lib/systemd/system/agenda-clinica.service \
         /lib/systemd/system/agenda-clinica-backup.service /lib/systemd/system/agenda-clinica-backup.timer 2>&1) ||
  fail "systemd-analyze verify falhou: $verify"
[ -z "$verify" ] || fail "systemd-analyze verify reclamou: $verify"

# The service's settings, as the service and its commands see them.
as_agenda() {
  runuser -u agenda -- env FIREBIRD=$APP/firebird FIREBIRD_LOCK=/var/lib/agenda-clinica/lock "$@"
}
sql() { as_agenda isql-fb -q -ch UTF8 -user SYSDBA "$1"; }
[ "$(echo "SET HEADING OFF; SELECT COUNT(*) FROM MEDICOS;" | sql "$db" | awk 'NF {print $1}')" = 0 ] ||
  fail "o banco novo deveria estar vazio"

# ------------------------------------------------------------ the installed server by hand
mkdir -p "$tmp/lock"
chown -R agenda:agenda "$tmp"
runuser -u agenda -- env FIREBIRD=$APP/firebird FIREBIRD_LOCK="$tmp/lock" \
  "$APP/clinic-setup" --demo "$tmp/rascunho.fdb" > /dev/null
FIREBIRD=$APP/firebird FIREBIRD_LOCK="$tmp/lock" start_agenda_server "$APP/agenda-server" "$tmp/rascunho.fdb" \
  setpriv --reuid=agenda --regid=agenda --init-groups --
http GET '/'
[ "$HTTP_STATUS" = 200 ] || fail "página principal do servidor instalado: $HTTP_STATUS"
grep -q 'id="calendar"' <<< "$HTTP_BODY" || fail "a página principal não tem a agenda"
http GET '/lib/jquery/jquery.min.js'
[ "$HTTP_STATUS" = 200 ] || fail "arquivo estático do servidor instalado: $HTTP_STATUS"
http GET '/$/saude'
[ "$HTTP_STATUS" = 200 ] || fail "saúde do servidor instalado: $HTTP_STATUS $HTTP_BODY"
stop_agenda_server
grep -q "Servidor parado" "$SERVER_LOG" || fail "o servidor não parou limpo: $(cat "$SERVER_LOG")"

# ------------------------------------------------------------ confined as the unit says
# Without systemd, the unit's confinement emulated in a mount namespace: the
# whole system read-only but the state and backup folders, a private /tmp,
# the state's pdf/ over wwwroot/pdf, the service user, no new privileges.
# The installed server, the printing program and the backup must work there.
cat > "$tmp/confinado.sh" <<'SCRIPT'
exec unshare -m bash -c '
  set -e
  mount --make-rprivate /
  mount --bind / / && mount -o remount,bind,ro /
  for d in /var/lib/agenda-clinica /var/backups/agenda-clinica; do
    mount --bind "$d" "$d" && mount -o remount,bind,rw "$d"
  done
  mount -t tmpfs tmpfs /tmp
  mount --bind /var/lib/agenda-clinica/pdf /usr/lib/agenda-clinica/wwwroot/pdf
  mount -o remount,bind,rw /usr/lib/agenda-clinica/wwwroot/pdf
  set -a; . /etc/default/agenda-clinica; set +a
  exec setpriv --reuid=agenda --regid=agenda --init-groups --no-new-privs -- "$@"' confined "$@"
SCRIPT
confined() { bash "$tmp/confinado.sh" "$@"; }
if [ ! -d /run/systemd/system ] && unshare -m true 2> /dev/null; then
  demo=/var/lib/agenda-clinica/demonstracao.fdb
  as_agenda "$APP/clinic-setup" --demo "$demo" > /dev/null
  start_agenda_server "$APP/agenda-server" "$demo" bash "$tmp/confinado.sh"
  http GET '/$/saude'
  [ "$HTTP_STATUS" = 200 ] || fail "saúde do servidor confinado: $HTTP_STATUS $HTTP_BODY ($(cat "$SERVER_LOG"))"
  http GET '/'
  [ "$HTTP_STATUS" = 200 ] && grep -q 'id="calendar"' <<< "$HTTP_BODY" || fail "página do servidor confinado: $HTTP_STATUS"
  # Files written into wwwroot/pdf land in the state folder and are served;
  # a record sheet (consulta-*) only to the session that printed it.
  confined sh -c 'echo "%PDF-teste" > /usr/lib/agenda-clinica/wwwroot/pdf/teste-publico.pdf' ||
    fail "o serviço não consegue gravar em wwwroot/pdf"
  confined sh -c 'echo "%PDF-teste" > /usr/lib/agenda-clinica/wwwroot/pdf/consulta-teste.pdf' ||
    fail "o serviço não consegue gravar fichas em wwwroot/pdf"
  [ -f /var/lib/agenda-clinica/pdf/consulta-teste.pdf ] || fail "a ficha não foi para /var/lib/agenda-clinica/pdf"
  http GET '/pdf/teste-publico.pdf'
  [ "$HTTP_STATUS" = 200 ] && [ "$HTTP_BODY" = "%PDF-teste" ] || fail "o arquivo gravado não é servido: $HTTP_STATUS"
  http GET '/pdf/consulta-teste.pdf'
  [ "$HTTP_STATUS" = 404 ] || fail "a ficha foi servida sem a sessão que a imprimiu: $HTTP_STATUS"
  stop_agenda_server
  # 0: printed; 4: no printer here, the sheet stayed in the spool.
  rc=0
  confined env CLINIC_DB="$demo" "$APP/impressor" 1 > "$tmp/impressor.log" 2>&1 || rc=$?
  [ "$rc" = 0 ] || [ "$rc" = 4 ] ||
    { cat "$tmp/impressor.log" >&2; fail "o programa de impressão confinado falhou ($rc)"; }
  ls /var/lib/agenda-clinica/spool/consulta-1-*.pdf > /dev/null 2>&1 || fail "a ficha não foi para a fila de impressão"
  confined /usr/sbin/agenda-clinica-backup > "$tmp/copia-confinada.log" 2>&1 ||
    { cat "$tmp/copia-confinada.log" >&2; fail "a cópia confinada falhou"; }
  rm -f "$demo"
else
  echo "sem unshare (ou com systemd): o confinamento emulado não foi testado aqui"
fi

# ------------------------------------------------------------ backup and restore, installed
echo "INSERT INTO CONVENIOS (CODCONVENIO, DESCRICAO) VALUES (77, 'MARCA DO TESTE'); COMMIT;" | sql "$db"
agenda-clinica-backup > "$tmp/copia.log" 2>&1 || { cat "$tmp/copia.log" >&2; fail "agenda-clinica-backup falhou"; }
copy=/var/backups/agenda-clinica/agenda-$(date +%F).fbk
[ "$(stat -c %U "$copy")" = agenda ] || fail "a cópia não pertence ao serviço"
agenda-clinica-restore "$copy" "$tmp/restaurado.fdb" > "$tmp/restauro.log" 2>&1 ||
  { cat "$tmp/restauro.log" >&2; fail "agenda-clinica-restore falhou"; }
[ "$(echo "SET HEADING OFF; SELECT DESCRICAO FROM CONVENIOS WHERE CODCONVENIO = 77;" | sql "$tmp/restaurado.fdb" | awk 'NF {$1 = $1; print}')" = "MARCA DO TESTE" ] ||
  fail "a restauração não tem a linha marcada"

# ------------------------------------------------------------ the service, when systemd runs
if [ -d /run/systemd/system ]; then
  port=$(. /etc/default/agenda-clinica; echo "$CLINIC_PORT")
  for _ in $(seq 1 100); do systemctl is-active --quiet agenda-clinica && break; sleep 0.2; done
  systemctl is-active --quiet agenda-clinica || fail "o serviço não está ativo: $(journalctl -u agenda-clinica -n 20 --no-pager)"
  SERVER_PORT=$port
  for _ in $(seq 1 50); do http GET '/$/saude'; [ "$HTTP_STATUS" = 200 ] && break; sleep 0.2; done
  [ "$HTTP_STATUS" = 200 ] || fail "o serviço não respondeu à saúde: $HTTP_STATUS $HTTP_BODY"
  rm -f "$copy"
  systemctl start agenda-clinica-backup.service || fail "a cópia pelo systemd falhou: $(journalctl -u agenda-clinica-backup -n 20 --no-pager)"
  [ -s "$copy" ] || fail "a cópia pelo systemd não gravou $copy"
  SERVER_PORT=""
fi

# ------------------------------------------------------------ reinstall, remove, purge
dpkg -i "$deb" > "$tmp/dpkg2.log" 2>&1 || { cat "$tmp/dpkg2.log" >&2; fail "a reinstalação falhou"; }
if "$APP/clinic-setup" --help 2>&1 | grep -q -- --upgrade; then
  echo "clinic-setup tem --upgrade: a reinstalação o rodou no banco"
fi
marker() { echo "SET HEADING OFF; SELECT COUNT(*) FROM CONVENIOS WHERE CODCONVENIO = 77;" | sql "$db" | awk 'NF {print $1}'; }
[ "$(marker)" = 1 ] || fail "a reinstalação perdeu dados do banco"
dpkg -r agenda-clinica > "$tmp/dpkg3.log" 2>&1 || { cat "$tmp/dpkg3.log" >&2; fail "dpkg -r falhou"; }
[ ! -e "$APP/agenda-server" ] || fail "dpkg -r deixou o servidor"
[ -f "$db" ] || fail "dpkg -r apagou o banco"
dpkg --purge agenda-clinica > "$tmp/dpkg4.log" 2>&1 || { cat "$tmp/dpkg4.log" >&2; fail "dpkg --purge falhou"; }
installed=no
[ -f "$db" ] && [ -s "$copy" ] || fail "dpkg --purge apagou o banco ou as cópias sem que fosse pedido"
[ ! -e /etc/default/agenda-clinica ] && [ ! -e /etc/agenda-clinica ] || fail "dpkg --purge deixou a configuração"
# The kept database is one of an earlier version (the original ten tables,
# no schema version record, a row of data): the install upgrades it with the
# setup tool, keeping the data.
mv "$db" "$tmp/mantido.fdb"
{ echo "CREATE DATABASE '$db' DEFAULT CHARACTER SET UTF8;"
  cat "$root_dir/db/schema.sql"
  echo "INSERT INTO CONVENIOS (CODCONVENIO, DESCRICAO) VALUES (77, 'MARCA DO TESTE'); COMMIT;"
} | isql-fb -q -ch UTF8 -user SYSDBA > "$tmp/antigo.log" 2>&1 || { cat "$tmp/antigo.log" >&2; fail "o banco antigo não foi criado"; }
chown agenda:agenda "$db"
dpkg -i "$deb" > "$tmp/dpkg5.log" 2>&1 || { cat "$tmp/dpkg5.log" >&2; fail "a instalação sobre um banco mantido falhou"; }
installed=yes
[ "$(marker)" = 1 ] || fail "a instalação sobre o banco mantido o recriou"
grep -q "atualizando o banco de dados" "$tmp/dpkg5.log" || fail "a instalação não atualizou o banco antigo: $(cat "$tmp/dpkg5.log")"
versions=$(echo "SET HEADING OFF; SELECT COUNT(*) FROM VERSAOESQUEMA;" | sql "$db" | awk 'NF {print $1}')
[ -n "$versions" ] && [ "$versions" -ge 3 ] || fail "o banco antigo não recebeu as etapas de atualização ($versions)"

# ------------------------------------------------------------ moving to a Firebird server
# agenda-clinica-usar-servidor, with a private Firebird server (Super mode)
# standing in for Debian's system one: the database restored through it and
# validated, CLINIC_DB pointed at it, the password only in the secret file,
# the embedded file kept aside; then the installed server serves from it
# with the package's settings alone, a reinstall upgrades it through the
# server, and the backup goes through the server.
mkdir -p "$tmp/servidor"
cat > "$tmp/servidor.sh" <<'SCRIPT'
set -euo pipefail
. "$LIB"
trap stop_agenda_server EXIT
target="$CLINIC_TEST_FB_SERVER:$TMP/servidor/agenda-clinica.fdb"
agenda-clinica-usar-servidor "$target" > "$TMP/usar.log" 2>&1 ||
  { cat "$TMP/usar.log" >&2; fail "agenda-clinica-usar-servidor falhou"; }
! grep -qF "$ISC_PASSWORD" "$TMP/usar.log" || fail "a senha do servidor apareceu na saída"
grep -qx "CLINIC_DB=$target" /etc/default/agenda-clinica || fail "CLINIC_DB não aponta o servidor: $(grep CLINIC_DB /etc/default/agenda-clinica)"
! grep -qF "$ISC_PASSWORD" /etc/default/agenda-clinica || fail "a senha foi para /etc/default/agenda-clinica"
grep -qF "$ISC_PASSWORD" /etc/agenda-clinica/senha-banco || fail "a senha não foi para o arquivo de senha"
[ "$(stat -c '%a %U %G' /etc/agenda-clinica/senha-banco)" = "640 root agenda" ] ||
  fail "arquivo de senha com permissões $(stat -c '%a %U %G' /etc/agenda-clinica/senha-banco)"
[ ! -e "$DB" ] && [ -f "${DB%.fdb}-antes-do-servidor.fdb" ] || fail "o arquivo embutido não foi guardado à parte"
count() { echo "SET HEADING OFF; SELECT COUNT(*) FROM CONVENIOS WHERE CODCONVENIO = 77;" | isql-fb -q -user SYSDBA "$target" | awk 'NF {print $1}'; }
[ "$(count)" = 1 ] || fail "o banco no servidor não tem a linha marcada"
# A second run refuses: the database is already on a server.
if agenda-clinica-usar-servidor "$target" > "$TMP/usar2.log" 2>&1; then fail "a segunda mudança deveria ser recusada"; fi
grep -q "já está num servidor" "$TMP/usar2.log" || fail "mensagem inesperada: $(cat "$TMP/usar2.log")"

# The installed server as the service runs it: the package's settings and
# password file, nothing of this script's login.
cat > "$TMP/como-servico.sh" <<'RUNNER'
set -a; . /etc/default/agenda-clinica; . /etc/agenda-clinica/senha-banco; set +a
exec setpriv --reuid=agenda --regid=agenda --init-groups -- "$@"
RUNNER
start_agenda_server "$APP/agenda-server" "$target"   env -u CLINIC_DB_PASSWORD -u ISC_PASSWORD -u ISC_USER -u CLINIC_DB_USER bash "$TMP/como-servico.sh"
http GET '/$/saude'
[ "$HTTP_STATUS" = 200 ] || fail "saúde com o banco no servidor: $HTTP_STATUS $HTTP_BODY ($(cat "$SERVER_LOG"))"
http GET '/'
[ "$HTTP_STATUS" = 200 ] && grep -q 'id="calendar"' <<< "$HTTP_BODY" || fail "página com o banco no servidor: $HTTP_STATUS"
stop_agenda_server
! grep -qF "$ISC_PASSWORD" "$SERVER_LOG" || fail "o registro do servidor mostra a senha"

dpkg -i "$DEB" > "$TMP/dpkg-servidor.log" 2>&1 || { cat "$TMP/dpkg-servidor.log" >&2; fail "a reinstalação com o banco no servidor falhou"; }
! grep -q "não foi possível atualizar" "$TMP/dpkg-servidor.log" || fail "a reinstalação não atualizou o banco do servidor: $(cat "$TMP/dpkg-servidor.log")"
grep -qx "CLINIC_DB=$target" /etc/default/agenda-clinica || fail "a reinstalação mudou CLINIC_DB"
[ "$(count)" = 1 ] || fail "a reinstalação mexeu no banco do servidor"
rm -f /var/backups/agenda-clinica/agenda-"$(date +%F)".fbk
env -u ISC_PASSWORD -u CLINIC_DB_PASSWORD agenda-clinica-backup > "$TMP/copia-servidor.log" 2>&1 ||
  { cat "$TMP/copia-servidor.log" >&2; fail "a cópia através do servidor falhou"; }
[ -s /var/backups/agenda-clinica/agenda-"$(date +%F)".fbk ] || fail "a cópia através do servidor não foi gravada"
SCRIPT
LIB="$(dirname "$0")/lib.sh" TMP=$tmp APP=$APP DB=$db DEB=$deb \
  "$root_dir/scripts/firebird-private-server.sh" -- bash "$tmp/servidor.sh" ||
  fail "a mudança para um servidor Firebird falhou"

AGENDA_CLINICA_APAGAR_DADOS=sim dpkg --purge agenda-clinica > "$tmp/dpkg6.log" 2>&1 ||
  { cat "$tmp/dpkg6.log" >&2; fail "dpkg --purge pedindo para apagar os dados falhou"; }
installed=no
[ ! -e /var/lib/agenda-clinica ] && [ ! -e /var/backups/agenda-clinica ] || fail "o purge pedido não apagou os dados"
echo "ok"
