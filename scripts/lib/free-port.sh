# free_port: prints a TCP port that nothing on this machine listens on now,
# chosen at random in 20000-60999 so that tests run at the same time by
# several people rarely pick the same one. Callers still check that their
# own server got the port (it may be taken between the choice and the bind).
# Sourced by the shell test scripts and the private Firebird server runner.
free_port() {
  local port hex tries
  for tries in $(seq 1 200); do
    port=$((20000 + RANDOM % 41000))
    hex=$(printf '%04X' "$port")
    # Local address column "IP:PORT", state 0A = listening.
    if ! awk -v p=":$hex" '$4 == "0A" && substr($2, length($2) - 4) == p { found = 1 } END { exit !found }' \
        /proc/net/tcp /proc/net/tcp6 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  echo "free_port: nenhuma porta livre encontrada" >&2
  return 1
}

# listening_pid_has_port PID PORT: true when process PID holds a listening
# socket on PORT (so the server that answers there is really ours).
listening_pid_has_port() {
  local pid=$1 port=$2 hex inode
  hex=$(printf '%04X' "$port")
  for inode in $(awk -v p=":$hex" '$4 == "0A" && substr($2, length($2) - 4) == p { print $10 }' \
      /proc/net/tcp /proc/net/tcp6 2>/dev/null); do
    if ls -l "/proc/$pid/fd" 2>/dev/null | grep -q "socket:\[$inode\]"; then
      return 0
    fi
  done
  return 1
}
