#!/usr/bin/env bash
# A private PostgreSQL 15 cluster for test runs and trials.
#   pgcluster.sh start DIR   creates the cluster in DIR (first time), starts it, prints a libpq URI
#                            to its empty database "kapro_test" on stdout
#   pgcluster.sh stop DIR    stops it (DIR stays; start reuses it)
#   pgcluster.sh uri DIR     prints the URI of a started cluster
#   pgcluster.sh halt DIR fast|immediate
#                            stops it the way a server restart or a crash does (fault trials)
#   pgcluster.sh resume DIR  starts a halted cluster again on the same port (same URI)
#   pgcluster.sh durable DIR turns fsync and synchronous commit on (trials of what survives a crash);
#                            takes effect at the next start
# The role "kapro" is the cluster's superuser, trusted on the private socket only, so tests may create
# databases and roles. Other roles log in with a password (SCRAM), on the socket or on 127.0.0.1 at
# the cluster's port; "kapro" has no password, so TCP never lets it in.
# The server refuses to run as root; when run as root the cluster belongs to an unprivileged system
# user (postgres when it exists, else nobody).
set -euo pipefail

PG_BIN="${KAPRO_PG_BIN:-/usr/lib/postgresql/15/bin}"
[ -x "$PG_BIN/initdb" ] || PG_BIN="$(dirname "$(command -v initdb)")"

usage() {
    echo "usage: pgcluster.sh start|stop|uri|resume|durable DIR | halt DIR fast|immediate" >&2
    exit 2
}

[ $# -ge 2 ] || usage
action="$1"
mkdir -p "$2"
DIR="$(cd "$2" && pwd)"
DATA="$DIR/data"
SOCKET="$DIR/socket"

owner=()
if [ "$(id -u)" -eq 0 ]; then
    user=postgres
    getent passwd "$user" >/dev/null || user=nobody
    owner=(runuser -u "$user" --)
fi
as_owner() { "${owner[@]}" "$@"; }

# A port nobody answers on; start retries with another when the server still finds it taken.
free_port() {
    local p
    while :; do
        p=$((20000 + RANDOM % 40000))
        (echo >"/dev/tcp/127.0.0.1/$p") 2>/dev/null || break
    done
    echo "$p"
}

uri() {
    local port
    port="$(sed -n 's/^port = \([0-9]*\).*/\1/p' "$DATA/postgresql.auto.conf" | tail -1)"
    # The socket folder goes in the host parameter; a path in the authority part would need escaping.
    echo "postgresql://kapro@/kapro_test?host=$SOCKET&port=$port"
}

init() {
    [ -f "$DATA/PG_VERSION" ] && return 0
    mkdir -p "$DATA" "$SOCKET"
    chmod 700 "$DATA" "$SOCKET"
    [ ${#owner[@]} -eq 0 ] || chown "$user:" "$DIR" "$DATA" "$SOCKET"
    # The owner must reach DIR through its parents (a build tree under a private home would not do).
    as_owner test -w "$DATA" || {
        echo "pgcluster: $user cannot write $DATA; put the cluster under a folder it can reach" >&2
        exit 1
    }
    as_owner "$PG_BIN/initdb" -D "$DATA" -U kapro -E UTF8 --locale=C.UTF-8 --no-sync \
        --auth-local=trust --auth-host=scram-sha-256 >"$DIR/initdb.log" 2>&1 || {
        cat "$DIR/initdb.log" >&2
        exit 1
    }
    cat >"$DATA/pg_hba.conf" <<'EOF'
local all kapro trust
local all all scram-sha-256
host  all all 127.0.0.1/32 scram-sha-256
EOF
    cat >>"$DATA/postgresql.conf" <<EOF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$SOCKET'
unix_socket_permissions = 0777
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 200
shared_buffers = 64MB
timezone = 'UTC'
log_min_messages = warning
EOF
}

start() {
    init
    if as_owner "$PG_BIN/pg_ctl" -D "$DATA" status >/dev/null 2>&1; then
        uri # already running: the same cluster, the same URI
        return 0
    fi
    local tries=0
    while :; do
        # A fresh port each start: the one taken last time may be busy now.
        echo "port = $(free_port)" >"$DATA/postgresql.auto.conf"
        chown --reference="$DATA" "$DATA/postgresql.auto.conf"
        if as_owner "$PG_BIN/pg_ctl" -D "$DATA" -l "$DIR/server.log" -w -t 60 start >/dev/null; then
            break
        fi
        tries=$((tries + 1))
        if [ $tries -ge 5 ]; then
            tail -20 "$DIR/server.log" >&2
            exit 1
        fi
    done
    local u
    u="$(uri)"
    local port="${u##*port=}"
    # The test database stays empty: the schema creates orafce itself (it needs no preloaded library).
    "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -h "$SOCKET" -p "$port" -U kapro -d postgres >/dev/null <<'EOF'
SELECT 'CREATE DATABASE kapro_test' WHERE NOT EXISTS (SELECT 1 FROM pg_database WHERE datname = 'kapro_test')\gexec
EOF
    echo "$u"
}

stop() {
    [ -f "$DATA/postmaster.pid" ] || return 0
    as_owner "$PG_BIN/pg_ctl" -D "$DATA" -m fast -w -t 60 stop >/dev/null
}

halt() {
    as_owner "$PG_BIN/pg_ctl" -D "$DATA" -m "$1" -w -t 60 stop >/dev/null
}

resume() {
    as_owner "$PG_BIN/pg_ctl" -D "$DATA" -l "$DIR/server.log" -w -t 60 start >/dev/null
}

durable() {
    printf 'fsync = on\nsynchronous_commit = on\nfull_page_writes = on\n' >>"$DATA/postgresql.conf"
}

case "$action" in
    start) start ;;
    stop) stop ;;
    uri) uri ;;
    halt) [ "${3:-}" = fast ] || [ "${3:-}" = immediate ] || usage; halt "$3" ;;
    resume) resume ;;
    durable) init; durable ;;
    *) usage ;;
esac
