#!/usr/bin/env bash
# A private PostgreSQL server for one test run, reachable only through a Unix socket in FOLDER.
#   pg-server.sh start FOLDER   fresh cluster in FOLDER, started (a leftover one is stopped first)
#   pg-server.sh stop FOLDER    stops it and removes FOLDER
#   pg-server.sh pause FOLDER   stops it as an operator would (fast: sessions are cut), keeping
#                               FOLDER; resume FOLDER starts it again
# initdb and the server refuse to run as root, so as root they run as the postgres account.
# Local connections are trusted (the folder is private), except for the role kav_password_user,
# which must give its password: the tests set one to check password sign-in.
set -euo pipefail

command=${1:?start or stop}
folder=${2:?folder}
bindir=$(pg_config --bindir)

as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

stop_server() {
  if [[ -f "$folder/data/postmaster.pid" ]]; then
    as_owner "$bindir/pg_ctl" -D "$folder/data" -m immediate -t 30 stop >/dev/null 2>&1 || true
  fi
  rm -rf "$folder"
}

# fsync and friends are off: the cluster is thrown away after the run.
start_server() {
  as_owner "$bindir/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 start \
    -o "-c listen_addresses='' -k '$folder' -c fsync=off -c synchronous_commit=off \
        -c full_page_writes=off -c max_connections=300" >/dev/null \
    || { cat "$folder/server.log" >&2; exit 1; }
}

case "$command" in
  start)
    stop_server
    mkdir -p "$folder"
    chmod 700 "$folder"
    [[ $(id -u) -eq 0 ]] && chown postgres: "$folder"
    as_owner "$bindir/initdb" -D "$folder/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 \
      >"$folder/initdb.log" 2>&1 || { cat "$folder/initdb.log" >&2; exit 1; }
    printf 'local all kav_password_user scram-sha-256\nlocal all all trust\n' \
      | as_owner tee "$folder/data/pg_hba.conf" >/dev/null
    start_server
    echo "PostgreSQL test server on the socket in $folder"
    ;;
  pause)
    as_owner "$bindir/pg_ctl" -D "$folder/data" -m fast -w -t 60 stop >/dev/null
    ;;
  resume)
    start_server
    ;;
  stop)
    stop_server
    ;;
  *)
    echo "usage: $0 start|stop|pause|resume FOLDER" >&2
    exit 2
    ;;
esac
