# The settings of the clinic's maintenance commands (agenda-clinica-backup,
# agenda-clinica-restore), sourced by them; not a command of its own.
#
# agenda_become_service_user "$0" "$@"   run again as the service user when
#     started by root (files they make then belong to the service), unless
#     CLINIC_SERVICE_USER is set empty (tests) or the user does not exist.
# agenda_load_settings   the package's settings (AGENDA_CLINICA_CONF, default
#     /etc/default/agenda-clinica) and password file (AGENDA_CLINICA_SECRET,
#     default /etc/agenda-clinica/senha-banco) when readable; then the login
#     for gbak and gfix in ISC_USER / ISC_PASSWORD (never on a command line).

agenda_become_service_user() {
  local user=${CLINIC_SERVICE_USER-agenda}
  if [ "$(id -u)" = 0 ] && [ -n "$user" ] && id "$user" > /dev/null 2>&1; then
    exec runuser -u "$user" -- "$@"
  fi
}

agenda_load_settings() {
  local conf=${AGENDA_CLINICA_CONF:-/etc/default/agenda-clinica}
  local secret=${AGENDA_CLINICA_SECRET:-/etc/agenda-clinica/senha-banco}
  set -a
  # shellcheck disable=SC1090
  [ -r "$conf" ] && . "$conf"
  # shellcheck disable=SC1090
  [ -r "$secret" ] && . "$secret"
  set +a
  export ISC_USER="${CLINIC_DB_USER:-sysdba}"
  if [ -n "${CLINIC_DB_PASSWORD:-}" ]; then export ISC_PASSWORD="$CLINIC_DB_PASSWORD"; fi
}
