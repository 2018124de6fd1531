#!/usr/bin/env bash
# Several demo servers on one PostgreSQL database behind HAProxy, on this machine: the layout of a
# real deployment, made small enough to start and stop in seconds.
#
#   local-cluster.sh start [--servers N] [--port PORT] [--name NAME] [--sessions N]
#                          [--demo BINARY] [--dir DIR]
#   local-cluster.sh restart [--dir DIR]    every server in turn, as an upgrade would
#   local-cluster.sh stop [--dir DIR]       ends everything start made, by its PID, and removes DIR
#
# start makes, in DIR (default ${TMPDIR:-/tmp}/kav-local-cluster): a private PostgreSQL server
# reachable only through a Unix socket in DIR/pg, sized for N servers of --sessions signed-in
# users each (every signed-in session holds a connection); N demo servers (default 3) on free
# loopback ports, started one after the other (the first makes the tables); and HAProxy on
# 127.0.0.1:PORT (default 8443) with TLS on a certificate made for the run (DIR/proxy.crt), a
# cookie that keeps a browser on its server, a health check of each server's /health, and
# X-Forwarded-For / X-Forwarded-Proto set by the proxy alone. The servers believe those headers
# from the proxy only (--trusted-proxy) and answer to NAME (default localhost), the name
# browsers use for the proxy. The first administrator's password comes from KAV_ADMIN_PASSWORD,
# or is generated into DIR/kav.admin-password. Logs: DIR/*.log.
set -euo pipefail
PATH=$PATH:/usr/sbin  # haproxy, for users whose PATH lacks it

root=$(cd "$(dirname "$0")/.." && pwd)
command=${1:-}
[[ -n "$command" ]] && shift
servers=3
port=8443
name=localhost
sessions=100
demo=${KAV_DEMO:-$root/build/demo/kav-demo}
dir=${TMPDIR:-/tmp}/kav-local-cluster
while (($#)); do
  case "$1" in
    --servers) servers=$2 ;;
    --port) port=$2 ;;
    --name) name=$2 ;;
    --sessions) sessions=$2 ;;
    --demo) demo=$2 ;;
    --dir) dir=$2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
database=kav
pgdir=$dir/pg

fail() {
  echo "local-cluster: $*" >&2
  exit 1
}

as_postgres() {
  if [[ $(id -u) -eq 0 ]]; then runuser -u postgres -- "$@"; else "$@"; fi
}

alive() { [[ -f "$1" ]] && kill -0 "$(cat "$1")" 2>/dev/null; }

# Waits up to `seconds` for `check` to succeed.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

haproxy_command() { echo "$1" | socat -t 5 stdio "unix-connect:$dir/haproxy.sock" 2>>"$dir/control.log"; }

# Field 18 of HAProxy's statistics is a server's status (UP, DOWN, MAINT...), field 5 the
# requests it is serving.
haproxy_stat() {
  haproxy_command "show stat" | awk -F, -v s="s$1" -v f="$2" '$1 == "demo" && $2 == s { print $f }'
}
server_up() { [[ $(haproxy_stat "$1" 18) == UP ]]; }
server_idle() { [[ $(haproxy_stat "$1" 5) == 0 ]]; }

# Listening, or ended (a port taken, a database refused): either way there is no more to wait for.
server_settled() { grep -q "listening on" "$dir/server-$1.log" || ! alive "$dir/server-$1.pid"; }

# Starts server `i` on the port it had, or on a free one the first time.
start_server() {
  local i=$1 server_port=0
  [[ -f "$dir/server-$i.port" ]] && server_port=$(cat "$dir/server-$i.port")
  # Emptied here, not by the server's redirection: the wait below must not read the last run's.
  : >"$dir/server-$i.log"
  (cd "$dir" && exec "$demo" --address 127.0.0.1 --port "$server_port" \
    --pg "$database" --pg-host "$pgdir" --pg-user postgres \
    --trusted-proxy 127.0.0.1 --allowed-host "$name" --health-check /health \
    </dev/null >>"$dir/server-$i.log" 2>&1) &
  echo $! >"$dir/server-$i.pid"
  wait_for 60 server_settled "$i" || true
  grep -q "listening on" "$dir/server-$i.log" || fail "server $i did not start: $(cat "$dir/server-$i.log")"
  grep -o 'listening on http://[^ ]*' "$dir/server-$i.log" | sed 's/.*:\([0-9]*\)\/$/\1/' \
    >"$dir/server-$i.port"
}

# SIGTERM lets the requests under way finish; what has not ended by then is killed.
stop_pid_file() {
  local file=$1
  alive "$file" || { rm -f "$file"; return 0; }
  local pid
  pid=$(cat "$file")
  kill -TERM "$pid" 2>/dev/null || true
  wait_for 20 eval "! kill -0 $pid 2>/dev/null" || kill -KILL "$pid" 2>/dev/null || true
  rm -f "$file"
}

start_postgres() {
  local bindir
  bindir=$(pg_config --bindir)
  mkdir -p "$pgdir"
  chmod 700 "$pgdir"
  [[ $(id -u) -eq 0 ]] && chown postgres: "$pgdir"
  as_postgres "$bindir/initdb" -D "$pgdir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 \
    >"$dir/initdb.log" 2>&1 || fail "initdb failed: $(cat "$dir/initdb.log")"
  # Each signed-in session holds a connection; each server also holds one for its health check
  # and one for the audit trail's upkeep. The settings go in the configuration file, so that a
  # plain pg_ctl start brings the server back the same.
  local connections=$((servers * (sessions + 2) + 10))
  printf "listen_addresses = ''\nunix_socket_directories = '%s'\nmax_connections = %d\n" \
    "$pgdir" "$connections" | as_postgres tee -a "$pgdir/data/postgresql.conf" >/dev/null
  as_postgres "$bindir/pg_ctl" -D "$pgdir/data" -l "$pgdir/server.log" -w -t 60 start >/dev/null \
    || fail "PostgreSQL did not start: $(cat "$pgdir/server.log")"
  as_postgres "$bindir/createdb" -h "$pgdir" -U postgres "$database"
}

stop_postgres() {
  [[ -f "$pgdir/data/postmaster.pid" ]] || return 0
  as_postgres "$(pg_config --bindir)/pg_ctl" -D "$pgdir/data" -m fast -w -t 30 stop >/dev/null \
    || true
}

make_certificate() {
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 7 \
    -subj "/CN=$name" -addext "subjectAltName=DNS:$name,IP:127.0.0.1" \
    -keyout "$dir/proxy.key" -out "$dir/proxy.crt" 2>/dev/null
  (umask 077 && cat "$dir/proxy.crt" "$dir/proxy.key" >"$dir/proxy.pem")
  rm -f "$dir/proxy.key"
}

write_haproxy_config() {
  {
    cat <<EOF
global
  log stderr format raw daemon notice
  stats socket $dir/haproxy.sock mode 600 level admin
  ssl-default-bind-options ssl-min-ver TLSv1.2

defaults
  mode http
  log global
  option httplog
  timeout connect 2s
  timeout client 60s
  timeout server 60s
  timeout http-request 10s
  timeout http-keep-alive 10s
  timeout check 2s
  # A request that could not reach its server (killed, restarting) goes to another; once a
  # request has been sent it is never sent twice.
  option redispatch
  retries 2

frontend https
  bind 127.0.0.1:$port ssl crt $dir/proxy.pem alpn http/1.1
  # Only the proxy says who the client is and how it came: whatever the client sent is replaced.
  http-request set-header X-Forwarded-For %[src]
  http-request set-header X-Forwarded-Proto https
  default_backend demo

backend demo
  balance roundrobin
  # Sessions live in a server's memory: a browser stays on the server that made its session.
  cookie KAV_SERVER insert indirect nocache secure httponly attr "SameSite=Lax"
  option httpchk
  http-check send meth GET uri /health ver HTTP/1.1 hdr Host 127.0.0.1
  http-check expect status 200
  default-server check inter 500ms fall 2 rise 2
EOF
    for ((i = 1; i <= servers; i++)); do
      echo "  server s$i 127.0.0.1:$(cat "$dir/server-$i.port") cookie s$i"
    done
  } >"$dir/haproxy.cfg"
}

start() {
  for tool in haproxy socat openssl pg_config; do
    command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup.sh"
  done
  [[ -x "$demo" ]] || fail "no demo server at $demo: build it first (cmake --build build --target kav-demo)"
  for pid in "$dir"/*.pid; do
    alive "$pid" && fail "a cluster is running in $dir: stop it first"
  done
  rm -rf "$dir"
  mkdir -p "$dir"
  chmod 711 "$dir"
  # What restart needs to start a server again as start did.
  printf 'demo=%q\nname=%q\nservers=%q\n' "$demo" "$name" "$servers" >"$dir/settings"
  start_postgres
  make_certificate
  # One after the other: the first makes the tables and the first administrator.
  for ((i = 1; i <= servers; i++)); do start_server "$i"; done
  write_haproxy_config
  haproxy -c -q -f "$dir/haproxy.cfg" || fail "HAProxy refused its configuration"
  haproxy -db -f "$dir/haproxy.cfg" </dev/null >"$dir/haproxy.log" 2>&1 &
  echo $! >"$dir/haproxy.pid"
  for ((i = 1; i <= servers; i++)); do
    wait_for 30 server_up "$i" || fail "HAProxy does not see server $i up: $(cat "$dir/haproxy.log")"
  done
  echo "$servers servers behind https://$name:$port/ (certificate $dir/proxy.crt)"
  [[ -f "$dir/$database.admin-password" ]] && echo "admin password in $dir/$database.admin-password"
  return 0
}

# Each server in turn: taken out of the proxy, its requests under way finished, stopped, started
# again on its port, and back in once its health check passes. Its signed-in users sign in again.
restart() {
  [[ -f "$dir/haproxy.pid" ]] || fail "no cluster in $dir"
  # shellcheck source=/dev/null
  source "$dir/settings"
  for ((i = 1; i <= servers; i++)); do
    haproxy_command "set server demo/s$i state maint" >/dev/null || fail "HAProxy did not take server $i out"
    wait_for 30 server_idle "$i" || true
    stop_pid_file "$dir/server-$i.pid"
    start_server "$i"
    haproxy_command "set server demo/s$i state ready" >/dev/null || fail "HAProxy did not take server $i back"
    wait_for 30 server_up "$i" || fail "server $i is not back up"
  done
  echo "restarted $servers servers"
}

stop() {
  [[ -d "$dir" ]] || return 0
  # All told at once, then each waited for: they take their second each side by side.
  local files=("$dir"/haproxy.pid "$dir"/server-*.pid)
  for file in "${files[@]}"; do
    alive "$file" && kill -TERM "$(cat "$file")" 2>/dev/null
  done
  for file in "${files[@]}"; do
    [[ -e "$file" ]] && stop_pid_file "$file"
  done
  stop_postgres
  rm -rf "$dir"
}

case "$command" in
  start) start ;;
  restart) restart ;;
  stop) stop ;;
  *)
    sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
    ;;
esac
