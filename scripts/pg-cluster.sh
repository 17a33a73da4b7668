#!/usr/bin/env bash
# A throwaway PostgreSQL 15 cluster for the tests and the benchmarks, never the
# machine's own cluster and never port 5432.
#
#   pg-cluster.sh install        installs Debian's postgresql-15 when it is missing
#                                (the test command only; the program never needs it)
#   pg-cluster.sh start [DIR]    makes a cluster in DIR (a new temporary folder when
#                                none is given) and starts it; prints the folder and
#                                how to reach it, also kept in DIR/env:
#                                  PGCLUSTER=DIR PGHOST=<socket folder> PGPORT=<port>
#                                  PGUSER=postgres PGPASSWORD_FILE=DIR/password
#   pg-cluster.sh stop DIR       stops the cluster and removes DIR
#   pg-cluster.sh crash DIR      stops the server at once, as a power cut would
#                                (pg_ctl stop -m immediate); DIR is kept
#   pg-cluster.sh resume DIR     starts that server again on its port (it
#                                recovers from its log as after a crash)
#   pg-cluster.sh available      exits 0 when the server's programs are installed
#
# With KELM_PG_OWNER=<process id> set, start notes the process the cluster is for
# in DIR/owner before anything else.
#
# The cluster listens on a unix socket in DIR/socket (no password asked there) and
# on 127.0.0.1 (password asked: the one in DIR/password). As root it runs as the
# user postgres, since initdb refuses root. It is made with UTF-8, ordering "C"
# (plain ORDER BY sorts bytewise, as SQLite's does) and character classes
# "C.UTF-8" (lower(), upper() and ILIKE fold Cyrillic as they fold Latin).
set -euo pipefail

PGBIN="${PGBIN:-/usr/lib/postgresql/15/bin}"

fail() { echo "pg-cluster.sh: $*" >&2; exit 1; }

available() { [ -x "$PGBIN/initdb" ] && [ -x "$PGBIN/pg_ctl" ] && [ -x "$PGBIN/postgres" ]; }

# Runs a command as the cluster's owner.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

cmd_install() {
  if available; then
    echo "pg-cluster.sh: postgresql-15 is installed."
    return 0
  fi
  local SUDO=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || fail "postgresql-15 is missing; as root run: apt-get install postgresql-15"
    SUDO=(sudo)
  fi
  echo "pg-cluster.sh: installing postgresql-15 for the tests..."
  "${SUDO[@]}" apt-get update || fail "apt-get update failed"
  # Debian's package makes and may start a cluster of its own on port 5432: the
  # tests never use it.
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends postgresql-15 ||
    fail "apt-get install postgresql-15 failed"
  available || fail "postgresql-15 is still not installed"
}

# A port nobody listens on, never 5432.
free_port() {
  local port
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 40000))
    [ "$port" -eq 5432 ] && continue
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  fail "no free port found"
}

# Starts the cluster of DIR on port.
start_server() {
  as_owner "$PGBIN/pg_ctl" -D "$1/data" -l "$1/server.log" -w -t 30 start \
    -o "-k $1/socket -h 127.0.0.1 -p $2 -c fsync=off -c full_page_writes=off" >/dev/null 2>&1
}

# The folder given, when it is a cluster of this script.
own_cluster() {
  [ -n "${1:-}" ] || fail "the cluster's folder is needed"
  [ -f "$1/env" ] && [ -d "$1/data" ] || fail "$1 is not a cluster of this script"
}

cmd_crash() {
  own_cluster "${1:-}"
  as_owner "$PGBIN/pg_ctl" -D "$1/data" -w -t 30 stop -m immediate >/dev/null 2>&1 || fail "the server did not stop"
}

cmd_resume() {
  own_cluster "${1:-}"
  local port
  port="$(sed -n 's/^PGPORT=//p' "$1/env")"
  start_server "$1" "$port" || { tail -n 20 "$1/server.log" >&2 || true; fail "the server did not start again"; }
}

cmd_start() {
  available || fail "postgresql-15 is not installed (run: $0 install)"
  local dir="${1:-}"
  if [ -z "$dir" ]; then
    # Not under TMPDIR when it is a test's private folder the owner cannot enter.
    dir="$(mktemp -d /tmp/kelm-pg.XXXXXX)"
  else
    mkdir -p "$dir"
  fi
  dir="$(cd "$dir" && pwd)"
  if [ "$(id -u)" -eq 0 ]; then
    id postgres >/dev/null 2>&1 || fail "the user postgres is missing (it comes with postgresql-15)"
    chown postgres: "$dir"
    runuser -u postgres -- test -w "$dir" || fail "the user postgres cannot write into $dir"
  fi
  chmod 700 "$dir"
  # The process the cluster is for (a test program): a later one stops the
  # cluster of one that died without stopping it.
  if [ -n "${KELM_PG_OWNER:-}" ]; then
    echo "$KELM_PG_OWNER" > "$dir/owner"
  fi
  local password
  password="$(head -c 18 /dev/urandom | base64 | tr -d '/+=')"
  as_owner sh -c "umask 077; printf '%s\n' '$password' > '$dir/password'"
  as_owner mkdir -p "$dir/socket"
  as_owner "$PGBIN/initdb" -D "$dir/data" -U postgres --pwfile="$dir/password" \
    --auth-local=trust --auth-host=scram-sha-256 \
    -E UTF8 --lc-collate=C --lc-ctype=C.UTF-8 --lc-messages=C --lc-monetary=C --lc-numeric=C --lc-time=C \
    --no-sync >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; fail "initdb failed"; }
  # Only the socket and 127.0.0.1 are listened on; the host rules allow 127.0.0.1 alone.
  as_owner sh -c "printf '%s\n' \
    'local all all trust' \
    'host all all 127.0.0.1/32 scram-sha-256' > '$dir/data/pg_hba.conf'"
  local port started=0
  for _ in 1 2 3 4 5; do
    port="$(free_port)"
    if start_server "$dir" "$port"; then
      started=1
      break
    fi
  done
  [ "$started" -eq 1 ] || { tail -n 20 "$dir/server.log" >&2 || true; fail "the server did not start"; }
  # Readable by the caller too (root reads anything; an ordinary user owns it).
  local env="PGCLUSTER=$dir
PGHOST=$dir/socket
PGPORT=$port
PGUSER=postgres
PGPASSWORD_FILE=$dir/password"
  as_owner sh -c "cat > '$dir/env'" <<<"$env"
  echo "$env"
}

cmd_stop() {
  local dir="${1:-}"
  [ -n "$dir" ] || fail "stop needs the cluster's folder"
  [ -d "$dir" ] || return 0
  # Only a folder this script made: one holding our env file and a data folder.
  [ -f "$dir/env" ] || [ -f "$dir/initdb.log" ] || fail "$dir is not a cluster of this script"
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$PGBIN/pg_ctl" -D "$dir/data" -w -t 30 stop -m fast >/dev/null 2>&1 ||
      as_owner "$PGBIN/pg_ctl" -D "$dir/data" -w -t 30 stop -m immediate >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}

case "${1:-}" in
  install) cmd_install ;;
  start) shift; cmd_start "${1:-}" ;;
  stop) shift; cmd_stop "${1:-}" ;;
  crash) shift; cmd_crash "${1:-}" ;;
  resume) shift; cmd_resume "${1:-}" ;;
  available) available ;;
  *) echo "usage: $0 install | start [DIR] | stop DIR | crash DIR | resume DIR | available" >&2; exit 2 ;;
esac
