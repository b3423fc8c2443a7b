# The steps that put the clinic's database in a Firebird server, shared by
# the package's postinst (a new database on the first install) and by
# agenda-clinica-usar-servidor (an embedded database moved there). Sourced
# after agenda-clinica-settings.sh, by root; not a command of its own.
#
# AGENDA_SERVER_TARGET   Debian's firebird3.0-server on this machine (Super
#     mode), the package's default place for the database.
# agenda_server_check_target TARGET   fails unless "servidor:/caminho"
#     with plain characters ("servidor/porta:/caminho" for another port).
# agenda_server_login   ISC_USER=SYSDBA and ISC_PASSWORD exported: the
#     caller's ISC_PASSWORD when set, else the one Debian's server keeps in
#     /etc/firebird/3.0/SYSDBA.password; fails without one, or with one the
#     settings files could not hold.
# agenda_server_reachable TARGET   true when the server of TARGET answers
#     the login (its service manager, no database opened).
# agenda_server_start TARGET   when TARGET is on this machine and does not
#     answer: starts Debian's server as packages do (invoke-rc.d, which
#     honours the machine's policy-rc.d) and waits up to 15 s for it.
# agenda_server_use TARGET   the location file pointed at TARGET with the
#     SYSDBA login, the password in the password file.
# Failures print "PROGRAM: message" (AGENDA_PROGRAM) and return 1.

AGENDA_SERVER_TARGET=localhost:/var/lib/firebird/3.0/data/agenda-clinica.fdb
AGENDA_SERVER_PASSWORD_FILE=/etc/firebird/3.0/SYSDBA.password

agenda_server_fail() {
  echo "${AGENDA_PROGRAM:-agenda-clinica}: $*" >&2
  return 1
}

agenda_server_check_target() {
  case "$1" in
    *[!A-Za-z0-9._/:-]*) agenda_server_fail "destino com caracteres não aceitos: use servidor:/caminho/arquivo.fdb" ;;
    ?*:/?*) ;;
    *) agenda_server_fail "o destino deve ser servidor:/caminho/arquivo.fdb (recebido: $1)" ;;
  esac
}

agenda_server_login() {
  if [ -z "${ISC_PASSWORD:-}" ]; then
    [ -r "$AGENDA_SERVER_PASSWORD_FILE" ] ||
      { agenda_server_fail "sem a senha do SYSDBA do servidor: instale firebird3.0-server ou defina ISC_PASSWORD"; return 1; }
    ISC_PASSWORD=$(sh -c '. "$1"; printf "%s" "${ISC_PASSWORD:-}"' password "$AGENDA_SERVER_PASSWORD_FILE")
  fi
  [ -n "$ISC_PASSWORD" ] || { agenda_server_fail "a senha do SYSDBA do servidor está vazia"; return 1; }
  case "$ISC_PASSWORD" in
    *[\'\"\\\$\`[:space:]]*)
      agenda_server_fail "a senha do SYSDBA tem aspas, espaços ou barras; troque-a (dpkg-reconfigure firebird3.0)"
      return 1 ;;
  esac
  export ISC_USER=SYSDBA ISC_PASSWORD
}

agenda_server_reachable() {
  fbsvcmgr "${1%%:*}:service_mgr" info_server_version > /dev/null 2>&1 < /dev/null
}

agenda_server_start() {
  local target=$1
  agenda_server_reachable "$target" && return 0
  case "${target%%:*}" in
    localhost | localhost/* | 127.0.0.1 | 127.0.0.1/*) ;;
    *) return 1 ;;
  esac
  echo "${AGENDA_PROGRAM:-agenda-clinica}: o servidor Firebird não respondeu; iniciando firebird3.0"
  invoke-rc.d firebird3.0 start > /dev/null 2>&1 || true
  local _
  for _ in $(seq 1 30); do
    agenda_server_reachable "$target" && return 0
    sleep 0.5
  done
  return 1
}

agenda_server_use() {
  agenda_write_location "$1" SYSDBA
  agenda_write_password "$ISC_PASSWORD"
}
