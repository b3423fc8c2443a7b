# The settings of the clinic's maintenance commands (agenda-clinica-backup,
# agenda-clinica-restore, agenda-clinica-sql, agenda-clinica-usar-servidor)
# and of the package's postinst, sourced by them; not a command of its own.
#
# Three files, read in this order (a later one wins):
#   /etc/default/agenda-clinica   settings (a conffile: only the
#       administrator edits it, so an upgrade never asks about it);
#       AGENDA_CLINICA_CONF overrides the path
#   /etc/agenda-clinica/banco     where the database is: CLINIC_DB and
#       CLINIC_DB_USER, written by the package's postinst and by
#       agenda-clinica-usar-servidor (agenda_write_location);
#       AGENDA_CLINICA_LOCATION overrides the path
#   /etc/agenda-clinica/senha-banco   CLINIC_DB_PASSWORD, readable by root
#       and the service only (agenda_write_password);
#       AGENDA_CLINICA_SECRET overrides the path
#
# agenda_become_service_user "$0" "$@"   run again as the service user when
#     started by root (files they make then belong to the service), unless
#     CLINIC_SERVICE_USER is set empty (tests) or the user does not exist.
# agenda_load_settings   the three files, when readable, exported; then the
#     login for gbak, gfix and isql in ISC_USER / ISC_PASSWORD (never on a
#     command line).
# agenda_setting NAME    prints NAME as the three files set it, in a
#     subshell (nothing of them stays in the caller).
# agenda_write_location DB USER, agenda_write_password PASSWORD   (root)
#     replace the file whole (written aside, then renamed).

AGENDA_CONF=${AGENDA_CLINICA_CONF:-/etc/default/agenda-clinica}
AGENDA_LOCATION=${AGENDA_CLINICA_LOCATION:-/etc/agenda-clinica/banco}
AGENDA_SECRET=${AGENDA_CLINICA_SECRET:-/etc/agenda-clinica/senha-banco}
# The embedded database's place, where the package creates it.
AGENDA_EMBEDDED_DB=/var/lib/agenda-clinica/dados.fdb

agenda_become_service_user() {
  local user=${CLINIC_SERVICE_USER-agenda}
  if [ "$(id -u)" = 0 ] && [ -n "$user" ] && id "$user" > /dev/null 2>&1; then
    exec runuser -u "$user" -- "$@"
  fi
}

agenda_source_settings() {
  local file
  for file in "$AGENDA_CONF" "$AGENDA_LOCATION" "$AGENDA_SECRET"; do
    # shellcheck disable=SC1090
    if [ -r "$file" ]; then . "$file"; fi
  done
}

agenda_load_settings() {
  set -a
  agenda_source_settings
  set +a
  export ISC_USER="${CLINIC_DB_USER:-sysdba}"
  if [ -n "${CLINIC_DB_PASSWORD:-}" ]; then export ISC_PASSWORD="$CLINIC_DB_PASSWORD"; fi
}

agenda_setting() {
  (
    unset CLINIC_DB CLINIC_DB_USER CLINIC_DB_PASSWORD
    agenda_source_settings
    printf '%s' "${!1:-}"
  )
}

# Writes CONTENT (stdin) to FILE with MODE and GROUP, atomically.
agenda_replace_file() {
  local file=$1 mode=$2 group=$3 tmp
  mkdir -p "$(dirname "$file")"
  tmp=$(mktemp "$file.XXXXXX")
  cat > "$tmp"
  chown "root:$group" "$tmp" 2> /dev/null || true
  chmod "$mode" "$tmp"
  mv -f "$tmp" "$file"
}

agenda_write_location() {
  local db=$1 user=$2
  agenda_replace_file "$AGENDA_LOCATION" 0644 root <<TEXT
# Onde está o banco de dados da agenda da clínica. Escrito pela instalação
# do pacote e por agenda-clinica-usar-servidor; vale sobre o que
# /etc/default/agenda-clinica disser. A senha fica em $AGENDA_SECRET.
# Um caminho: banco embutido; "servidor:caminho": um servidor Firebird.
# Depois de mudar: systemctl restart agenda-clinica
CLINIC_DB=$db
CLINIC_DB_USER=$user
TEXT
}

agenda_write_password() {
  local password=$1
  agenda_replace_file "$AGENDA_SECRET" 0640 agenda <<TEXT
# Senha do usuário do banco de dados (CLINIC_DB_USER) no servidor Firebird,
# só para o root e o serviço. Com o banco embutido ela não é usada.
CLINIC_DB_PASSWORD='$password'
TEXT
}
