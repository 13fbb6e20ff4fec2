#!/usr/bin/env bash
# A private PostgreSQL server for the tests: a cluster in a temporary folder, listening
# only on a Unix socket in that folder, owned by an unprivileged user (initdb refuses
# root, so root runs it as "nobody").
#
#   scripts/pg-test-server.sh run COMMAND...   start, run COMMAND with KTWEB_TEST_PG set,
#                                              stop (always), exit with COMMAND's status
#   scripts/pg-test-server.sh start            start; print the folder and KTWEB_TEST_PG
#   scripts/pg-test-server.sh stop FOLDER      stop the server started in FOLDER, remove it
#
# KTWEB_TEST_PG is the data layer's connection text for a database "ktweb_test" of a
# user "ktweb" who logs in with a password (so that a wrong one is refused).
set -euo pipefail

PG_BIN="${PG_BIN:-$(ls -d /usr/lib/postgresql/15/bin 2>/dev/null || true)}"
if [ -z "$PG_BIN" ] || [ ! -x "$PG_BIN/initdb" ]; then
  echo "pg-test-server: PostgreSQL 15 server programs not found (install postgresql-15)" >&2
  exit 1
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}

start_server() {
  local dir password
  # Always /tmp: a socket path must stay short, and "nobody" must reach it.
  dir="$(mktemp -d /tmp/ktweb-pg.XXXXXX)"
  chmod 755 "$dir"
  mkdir "$dir/data"
  password="$(head -c 18 /dev/urandom | base64 | tr -d '/+=')"
  printf '%s\n' "$password" > "$dir/pwfile"
  if [ "$(id -u)" -eq 0 ]; then chown -R nobody "$dir"; fi
  as_owner "$PG_BIN/initdb" -D "$dir/data" -U ktweb --pwfile="$dir/pwfile" --auth=scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; rm -rf "$dir"; return 1; }
  rm -f "$dir/pwfile"
  # No TCP listener: only the socket in the folder, so parallel runs never collide.
  as_owner "$PG_BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -s \
    -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=off -c max_connections=60" start \
    || { cat "$dir/server.log" >&2; rm -rf "$dir"; return 1; }
  PGPASSWORD="$password" "$PG_BIN/psql" -h "$dir" -U ktweb -d postgres -q -v ON_ERROR_STOP=1 \
    -c "CREATE DATABASE ktweb_test" >/dev/null
  SERVER_DIR="$dir"
  KTWEB_TEST_PG="Provider=PostgreSQL;Host=$dir;Port=5432;Database=ktweb_test;User=ktweb;Password=$password;"
}

stop_server() {
  local dir="$1"
  [ -d "$dir/data" ] || return 0
  as_owner "$PG_BIN/pg_ctl" -D "$dir/data" -m fast -w -s stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}

case "${1:-}" in
  run)
    shift
    [ $# -gt 0 ] || { echo "usage: $0 run COMMAND..." >&2; exit 2; }
    start_server
    trap 'stop_server "$SERVER_DIR"' EXIT
    trap 'exit 130' INT TERM
    export KTWEB_TEST_PG
    status=0
    "$@" || status=$?
    exit $status
    ;;
  start)
    start_server
    echo "SERVER_DIR=$SERVER_DIR"
    echo "KTWEB_TEST_PG='$KTWEB_TEST_PG'"
    ;;
  stop)
    [ $# -eq 2 ] || { echo "usage: $0 stop FOLDER" >&2; exit 2; }
    stop_server "$2"
    ;;
  *)
    echo "usage: $0 run COMMAND... | start | stop FOLDER" >&2
    exit 2
    ;;
esac
