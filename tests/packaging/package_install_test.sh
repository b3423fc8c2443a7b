#!/usr/bin/env bash
# The Debian package, built with CPack from this build and installed on this
# machine (root only; skipped with a message otherwise, or when a package
# agenda-clinica is already installed here, which the test never touches):
#   contents and declared dependencies; a first install whose Firebird server
#   does not answer (postinst tries to start it, then falls back to an
#   embedded database with a message): user, empty database owned by the
#   service, password file modes, units enabled and clean under
#   "systemd-analyze verify"; the installed server started by hand on a free
#   port against a scratch database, a page and the health answer fetched,
#   stopped; the installed backup and restore commands; a reinstall that
#   keeps the embedded database with a notice; dpkg -r and --purge that keep
#   it; an install over a kept database of an earlier version upgrades it;
#   the database moved to a Firebird server with agenda-clinica-usar-servidor
#   and served from there; a purge asked to remove the data that does; an
#   upgrade from a version that kept CLINIC_DB in the conffile, which keeps
#   the embedded database and asks nothing; a first install whose server
#   postinst has to start, which ends in server mode: the installed server
#   serves from it, backup, restore and the operator's queries go through
#   it. When systemd runs, the service itself too.
# The Firebird servers are private ones (scripts/firebird-private-server.sh)
# named by AGENDA_CLINICA_SERVIDOR, and "invoke-rc.d" is a stand-in first in
# PATH: the machine's own Firebird service is never used or started.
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
for needed in libfbclient2 libcairo2 firebird3.0-server firebird3.0-server-core firebird3.0-utils fonts-liberation adduser; do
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
            ./usr/sbin/agenda-clinica-usar-servidor ./usr/sbin/agenda-clinica-sql \
            ./usr/lib/agenda-clinica/bin/agenda-clinica-servidor.sh; do
  grep -q " $file\( ->.*\)\?$" "$tmp/conteudo.txt" || fail "o pacote não tem $file"
done
! grep -q 'consulta-.*\.pdf\|\.fdb$' "$tmp/conteudo.txt" || fail "o pacote leva fichas ou bancos da compilação"

# ------------------------------------------------------------ install, no server answering
# dpkg_install DEB LOG [OPTIONS...]: dpkg -i with the stand-in invoke-rc.d (it logs its
# arguments to $tmp/invoke.log and, when FAKE_START names a command, runs
# it) and, unless the caller names one, a Firebird server that does not
# answer (a free port).
mkdir -p "$tmp/falso"
cat > "$tmp/falso/invoke-rc.d" <<'SCRIPT'
#!/bin/sh
echo "$*" >> "$FAKE_LOG"
if [ -n "${FAKE_START:-}" ]; then exec "$FAKE_START" start; fi
exit 0
SCRIPT
chmod 755 "$tmp/falso/invoke-rc.d"
nowhere="localhost/$(free_port):$tmp/nenhum/agenda-clinica.fdb"
dpkg_install() {
  PATH="$tmp/falso:$PATH" FAKE_LOG="$tmp/invoke.log" \
    AGENDA_CLINICA_SERVIDOR="${AGENDA_CLINICA_SERVIDOR:-$nowhere}" ISC_PASSWORD="${ISC_PASSWORD:-nenhuma}" \
    dpkg "${@:3}" -i "$1" < /dev/null > "$2" 2>&1
}
conffile_pristine() {
  local recorded
  recorded=$(dpkg-query -W -f='${Conffiles}' agenda-clinica | awk '$1 == "/etc/default/agenda-clinica" {print $2}')
  [ "$recorded" = "$(md5sum < /etc/default/agenda-clinica | cut -d' ' -f1)" ]
}
dpkg_install "$deb" "$tmp/dpkg.log" || { cat "$tmp/dpkg.log" >&2; fail "dpkg -i falhou"; }
installed=yes
grep "^agenda-clinica" "$tmp/dpkg.log" || true
grep -q "firebird3.0 start" "$tmp/invoke.log" || fail "a instalação não tentou iniciar o servidor Firebird"
grep -q "não respondeu; o banco de dados foi criado embutido em /var/lib/agenda-clinica/dados.fdb" "$tmp/dpkg.log" &&
  grep -q "agenda-clinica-usar-servidor" "$tmp/dpkg.log" || fail "sem o aviso do banco embutido: $(cat "$tmp/dpkg.log")"
grep -qx "CLINIC_DB=/var/lib/agenda-clinica/dados.fdb" /etc/agenda-clinica/banco ||
  fail "/etc/agenda-clinica/banco não aponta o banco embutido: $(cat /etc/agenda-clinica/banco)"
conffile_pristine || fail "a instalação mudou /etc/default/agenda-clinica"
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
  set -a; . /etc/default/agenda-clinica; . /etc/agenda-clinica/banco; set +a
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
copy=$(written_copy "$tmp/copia.log")
[[ "$copy" == /var/backups/agenda-clinica/agenda-????-??-??.fbk ]] || fail "a cópia não foi gravada: $(cat "$tmp/copia.log")"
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
  # Named after the day it ran: the next day's name when it ran past midnight.
  [ -s "$copy" ] || [ -s "/var/backups/agenda-clinica/agenda-$(date +%F).fbk" ] ||
    fail "a cópia pelo systemd não gravou $copy"
  SERVER_PORT=""
fi

# ------------------------------------------------------------ reinstall, remove, purge
dpkg_install "$deb" "$tmp/dpkg2.log" || { cat "$tmp/dpkg2.log" >&2; fail "a reinstalação falhou"; }
grep -q "o banco de dados continua embutido em $db" "$tmp/dpkg2.log" ||
  fail "a reinstalação não avisou do banco embutido: $(cat "$tmp/dpkg2.log")"
if "$APP/clinic-setup" --help 2>&1 | grep -q -- --upgrade; then
  echo "clinic-setup tem --upgrade: a reinstalação o rodou no banco"
fi
# How many marked rows the database (default: the installed one) has.
marker() { echo "SET HEADING OFF; SELECT COUNT(*) FROM CONVENIOS WHERE CODCONVENIO = 77;" | sql "${1:-$db}" | awk 'NF {print $1}'; }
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
dpkg_install "$deb" "$tmp/dpkg5.log" || { cat "$tmp/dpkg5.log" >&2; fail "a instalação sobre um banco mantido falhou"; }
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
# The installed server as the service runs it: the package's settings,
# location and password files, nothing of the test's login
# (start_agenda_server ... env -u ... bash "$tmp/como-servico.sh").
cat > "$tmp/como-servico.sh" <<'RUNNER'
set -a; . /etc/default/agenda-clinica; . /etc/agenda-clinica/banco; . /etc/agenda-clinica/senha-banco; set +a
exec setpriv --reuid=agenda --regid=agenda --init-groups -- "$@"
RUNNER
# The installed server started that way on DB: the health answer and the
# main page from it, no password in its log; stopped.
serves_as_service() {
  start_agenda_server "$APP/agenda-server" "$1" \
    env -u CLINIC_DB_PASSWORD -u ISC_PASSWORD -u ISC_USER -u CLINIC_DB_USER bash "$tmp/como-servico.sh"
  http GET '/$/saude'
  [ "$HTTP_STATUS" = 200 ] || fail "saúde com o banco $1: $HTTP_STATUS $HTTP_BODY ($(cat "$SERVER_LOG"))"
  http GET '/'
  [ "$HTTP_STATUS" = 200 ] && grep -q 'id="calendar"' <<< "$HTTP_BODY" || fail "página com o banco $1: $HTTP_STATUS"
  stop_agenda_server
  [ -z "${ISC_PASSWORD:-}" ] || ! grep -qF "$ISC_PASSWORD" "$SERVER_LOG" || fail "o registro do servidor mostra a senha"
}
# Runs one of this test's scripts against a private Firebird server.
with_private_server() {
  LIB="$(dirname "$0")/lib.sh" TMP=$tmp DB=$db DEB=$deb "$root_dir/scripts/firebird-private-server.sh" -- bash "$1" ||
    fail "$2"
}
purge_with_data() {
  AGENDA_CLINICA_APAGAR_DADOS=sim dpkg --purge agenda-clinica > "$1" 2>&1 ||
    { cat "$1" >&2; fail "dpkg --purge pedindo para apagar os dados falhou"; }
  installed=no
}
export -f dpkg_install conffile_pristine serves_as_service
export tmp nowhere APP
mkdir -p "$tmp/servidor"
cat > "$tmp/servidor.sh" <<'SCRIPT'
set -euo pipefail
. "$LIB"
trap stop_agenda_server EXIT
target="$CLINIC_TEST_FB_SERVER:$TMP/servidor/agenda-clinica.fdb"
agenda-clinica-usar-servidor "$target" > "$TMP/usar.log" 2>&1 ||
  { cat "$TMP/usar.log" >&2; fail "agenda-clinica-usar-servidor falhou"; }
! grep -qF "$ISC_PASSWORD" "$TMP/usar.log" || fail "a senha do servidor apareceu na saída"
grep -qx "CLINIC_DB=$target" /etc/agenda-clinica/banco || fail "CLINIC_DB não aponta o servidor: $(cat /etc/agenda-clinica/banco)"
! grep -qF "$ISC_PASSWORD" /etc/default/agenda-clinica /etc/agenda-clinica/banco || fail "a senha foi para fora do arquivo de senha"
conffile_pristine || fail "agenda-clinica-usar-servidor mudou /etc/default/agenda-clinica"
grep -qF "$ISC_PASSWORD" /etc/agenda-clinica/senha-banco || fail "a senha não foi para o arquivo de senha"
[ "$(stat -c '%a %U %G' /etc/agenda-clinica/senha-banco)" = "640 root agenda" ] ||
  fail "arquivo de senha com permissões $(stat -c '%a %U %G' /etc/agenda-clinica/senha-banco)"
[ ! -e "$DB" ] && [ -f "${DB%.fdb}-antes-do-servidor.fdb" ] || fail "o arquivo embutido não foi guardado à parte"
count() { echo "SET HEADING OFF; SELECT COUNT(*) FROM CONVENIOS WHERE CODCONVENIO = 77;" | isql-fb -q -user SYSDBA "$target" | awk 'NF {print $1}'; }
[ "$(count)" = 1 ] || fail "o banco no servidor não tem a linha marcada"
# A second run refuses: the database is already on a server.
if agenda-clinica-usar-servidor "$target" > "$TMP/usar2.log" 2>&1; then fail "a segunda mudança deveria ser recusada"; fi
grep -q "já está num servidor" "$TMP/usar2.log" || fail "mensagem inesperada: $(cat "$TMP/usar2.log")"

serves_as_service "$target"

dpkg_install "$DEB" "$TMP/dpkg-servidor.log" || { cat "$TMP/dpkg-servidor.log" >&2; fail "a reinstalação com o banco no servidor falhou"; }
! grep -q "continua embutido" "$TMP/dpkg-servidor.log" || fail "aviso de banco embutido com o banco no servidor"
! grep -q "não foi possível atualizar" "$TMP/dpkg-servidor.log" || fail "a reinstalação não atualizou o banco do servidor: $(cat "$TMP/dpkg-servidor.log")"
grep -qx "CLINIC_DB=$target" /etc/agenda-clinica/banco || fail "a reinstalação mudou CLINIC_DB"
[ "$(count)" = 1 ] || fail "a reinstalação mexeu no banco do servidor"
rm -f /var/backups/agenda-clinica/agenda-"$(date +%F)".fbk
env -u ISC_PASSWORD -u CLINIC_DB_PASSWORD agenda-clinica-backup > "$TMP/copia-servidor.log" 2>&1 ||
  { cat "$TMP/copia-servidor.log" >&2; fail "a cópia através do servidor falhou"; }
copy=$(written_copy "$TMP/copia-servidor.log")
[[ "$copy" == /var/backups/agenda-clinica/agenda-????-??-??.fbk && -s "$copy" ]] || fail "a cópia através do servidor não foi gravada"
SCRIPT
with_private_server "$tmp/servidor.sh" "a mudança para um servidor Firebird falhou"
purge_with_data "$tmp/dpkg6.log"
[ ! -e /var/lib/agenda-clinica ] && [ ! -e /var/backups/agenda-clinica ] || fail "o purge pedido não apagou os dados"
grep -q "continua no servidor Firebird" "$tmp/dpkg6.log" || fail "o purge não disse que o banco ficou no servidor"

# ------------------------------------------------------------ upgrade from CLINIC_DB in the conffile
# The versions before /etc/agenda-clinica/banco: this package with an older
# version number and CLINIC_DB in /etc/default/agenda-clinica, installed,
# its location file removed (they had none), a row of data. The upgrade
# keeps the embedded database where it is with its data, creates none, and
# says how to move to the server. Two cases of the settings file:
#   intocada  as packaged: replaced by the new one, nothing asked;
#   mudada    CLINIC_DB changed to another file (the database moved there),
#             and the new settings file taken at dpkg's question.
dpkg-deb -R "$deb" "$tmp/antigo"
printf 'CLINIC_DB=/var/lib/agenda-clinica/dados.fdb\nCLINIC_DB_USER=sysdba\n' >> "$tmp/antigo/etc/default/agenda-clinica"
sed -i 's/^Version: .*/Version: 1.0.0~antigo/' "$tmp/antigo/DEBIAN/control"
(cd "$tmp/antigo" && find . -path ./DEBIAN -prune -o -type f -print0 | sed -z 's|^\./||' | xargs -0 md5sum) > "$tmp/antigo/DEBIAN/md5sums"
dpkg-deb -Znone -b "$tmp/antigo" "$tmp/antigo.deb" > /dev/null
for case in intocada mudada; do
  dpkg_install "$tmp/antigo.deb" "$tmp/antigo-$case.log" || { cat "$tmp/antigo-$case.log" >&2; fail "a instalação da versão antiga falhou"; }
  installed=yes
  rm /etc/agenda-clinica/banco
  kept=$db
  options=()
  if [ "$case" = mudada ]; then
    kept=/var/lib/agenda-clinica/outro.fdb
    mv "$db" "$kept"
    sed -i "s|^CLINIC_DB=.*|CLINIC_DB=$kept|" /etc/default/agenda-clinica
    options=(--force-confnew)
  fi
  echo "INSERT INTO CONVENIOS (CODCONVENIO, DESCRICAO) VALUES (77, 'MARCA DO TESTE'); COMMIT;" | sql "$kept"
  : > "$tmp/invoke.log"
  dpkg_install "$deb" "$tmp/atualiza-$case.log" "${options[@]}" ||
    { cat "$tmp/atualiza-$case.log" >&2; fail "a atualização da versão antiga ($case) falhou"; }
  echo "atualização ($case):"
  grep "^agenda-clinica" "$tmp/atualiza-$case.log" || true
  [ "$case" = mudada ] || ! grep -qi "configuration file\|arquivo de configuração" "$tmp/atualiza-$case.log" ||
    fail "a atualização perguntou sobre a configuração: $(cat "$tmp/atualiza-$case.log")"
  grep -qx "CLINIC_DB=$kept" /etc/agenda-clinica/banco || fail "a atualização ($case) não guardou o banco embutido: $(cat /etc/agenda-clinica/banco)"
  ! grep -q "^CLINIC_DB" /etc/default/agenda-clinica && conffile_pristine || fail "a configuração não é a do pacote novo ($case)"
  [ "$(marker "$kept")" = 1 ] || fail "a atualização ($case) perdeu os dados do banco embutido"
  [ "$kept" = "$db" ] || [ ! -e "$db" ] || fail "a atualização ($case) criou outro banco em $db"
  grep -q "o banco de dados continua embutido em $kept" "$tmp/atualiza-$case.log" || fail "sem o aviso do banco embutido ($case)"
  [ ! -s "$tmp/invoke.log" ] || fail "a atualização mexeu no servidor Firebird: $(cat "$tmp/invoke.log")"
  [ ! -e /var/lib/agenda-clinica/.configuracao-anterior ] || fail "a cópia da configuração anterior ficou"
  purge_with_data "$tmp/purga-$case.log"
done

# ------------------------------------------------------------ first install, in the server
# The server is down when the package is installed: postinst starts it
# (the stand-in invoke-rc.d brings the private server back) and creates
# the new database there. Everything then goes through the server with the
# package's files alone: the installed server's pages, the backup, a
# restore into the server, the operator's queries, an upgrade.
cat > "$tmp/servidor-novo.sh" <<'SCRIPT'
set -euo pipefail
. "$LIB"
trap stop_agenda_server EXIT
target="$CLINIC_TEST_FB_SERVER:$TMP/servidor-novo/agenda-clinica.fdb"
"$CLINIC_TEST_FB_CONTROL" stop
: > "$TMP/invoke.log"
AGENDA_CLINICA_SERVIDOR=$target FAKE_START=$CLINIC_TEST_FB_CONTROL dpkg_install "$DEB" "$TMP/dpkg10.log" ||
  { cat "$TMP/dpkg10.log" >&2; fail "a primeira instalação com o servidor falhou"; }
grep "^agenda-clinica" "$TMP/dpkg10.log" || true
grep -q "firebird3.0 start" "$TMP/invoke.log" || fail "a instalação não iniciou o servidor Firebird"
grep -qx "CLINIC_DB=$target" /etc/agenda-clinica/banco || fail "o banco novo não está no servidor: $(cat /etc/agenda-clinica/banco) $(cat "$TMP/dpkg10.log")"
! grep -q "embutido" "$TMP/dpkg10.log" || fail "aviso de banco embutido na instalação com o servidor: $(cat "$TMP/dpkg10.log")"
[ ! -e "$DB" ] || fail "a instalação com o servidor criou também o banco embutido"
conffile_pristine || fail "a instalação mudou /etc/default/agenda-clinica"
grep -qF "$ISC_PASSWORD" /etc/agenda-clinica/senha-banco || fail "a senha não foi para o arquivo de senha"
[ "$(stat -c '%a %U %G' /etc/agenda-clinica/senha-banco)" = "640 root agenda" ] ||
  fail "arquivo de senha com permissões $(stat -c '%a %U %G' /etc/agenda-clinica/senha-banco)"
! grep -qF "$ISC_PASSWORD" "$TMP/dpkg10.log" /etc/default/agenda-clinica /etc/agenda-clinica/banco ||
  fail "a senha apareceu fora do arquivo de senha"
# The operator's queries through the server, the login from the password file.
operator() { env -u ISC_PASSWORD -u ISC_USER -u CLINIC_DB_PASSWORD -u CLINIC_DB_USER agenda-clinica-sql -q; }
[ "$(echo "SET HEADING OFF; SELECT COUNT(*) FROM MEDICOS;" | operator | awk 'NF {print $1}')" = 0 ] ||
  fail "o banco novo no servidor deveria estar vazio"
echo "INSERT INTO CONVENIOS (CODCONVENIO, DESCRICAO) VALUES (77, 'MARCA DO TESTE'); COMMIT;" | operator > /dev/null

serves_as_service "$target"

env -u ISC_PASSWORD -u CLINIC_DB_PASSWORD agenda-clinica-backup > "$TMP/copia-nova.log" 2>&1 ||
  { cat "$TMP/copia-nova.log" >&2; fail "a cópia do banco novo através do servidor falhou"; }
copy=$(written_copy "$TMP/copia-nova.log")
[[ "$copy" == /var/backups/agenda-clinica/agenda-????-??-??.fbk && -s "$copy" ]] || fail "a cópia do banco novo não foi gravada"
restored="$CLINIC_TEST_FB_SERVER:$TMP/servidor-novo/restaurado.fdb"
env -u ISC_PASSWORD -u CLINIC_DB_PASSWORD agenda-clinica-restore "$copy" "$restored" > "$TMP/restauro-novo.log" 2>&1 ||
  { cat "$TMP/restauro-novo.log" >&2; fail "a restauração no servidor falhou"; }
! grep -qF "$ISC_PASSWORD" "$TMP/copia-nova.log" "$TMP/restauro-novo.log" || fail "a senha apareceu na saída da cópia"
[ "$(echo "SET HEADING OFF; SELECT DESCRICAO FROM CONVENIOS WHERE CODCONVENIO = 77;" | isql-fb -q -user SYSDBA "$restored" | awk 'NF {$1 = $1; print}')" = "MARCA DO TESTE" ] ||
  fail "a restauração no servidor não tem a linha marcada"

dpkg_install "$DEB" "$TMP/dpkg11.log" || { cat "$TMP/dpkg11.log" >&2; fail "a atualização com o banco novo no servidor falhou"; }
! grep -q "não foi possível atualizar\|embutido" "$TMP/dpkg11.log" || fail "a atualização no servidor: $(cat "$TMP/dpkg11.log")"
grep -qx "CLINIC_DB=$target" /etc/agenda-clinica/banco || fail "a atualização mudou CLINIC_DB"
conffile_pristine || fail "a atualização mudou /etc/default/agenda-clinica"
[ "$(echo "SET HEADING OFF; SELECT COUNT(*) FROM CONVENIOS WHERE CODCONVENIO = 77;" | operator | awk 'NF {print $1}')" = 1 ] ||
  fail "a atualização mexeu no banco do servidor"
SCRIPT
mkdir -p "$tmp/servidor-novo"
installed=yes
with_private_server "$tmp/servidor-novo.sh" "a primeira instalação com o servidor Firebird falhou"
purge_with_data "$tmp/dpkg12.log"
echo "ok"
