#!/usr/bin/env bash
# Starts or stops the throw-away PostgreSQL server of a test run.
#   tests/pgserver.sh start STATEFILE   makes a cluster under a temporary folder, listening on
#                                       127.0.0.1 on a free port; writes the settings to STATEFILE
#   tests/pgserver.sh stop STATEFILE    stops it and removes the folder
# As root the cluster runs as the system user postgres; otherwise as the caller.
set -euo pipefail
cmd=${1:?start or stop}
state=${2:?state file}
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)

as_owner() {
    if [ "$(id -u)" = 0 ]; then su postgres -s /bin/bash -c "$1"; else bash -c "$1"; fi
}

port_free() {
    ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

case "$cmd" in
start)
    [ -x "$bindir/initdb" ] || { echo "pgserver: PostgreSQL server binaries not found" >&2; exit 1; }
    dir=$(mktemp -d /tmp/jovik-pg.XXXXXX)
    chmod 755 "$dir"
    [ "$(id -u)" = 0 ] && chown postgres "$dir"
    as_owner "'$bindir/initdb' -D '$dir/data' -U postgres -A trust -E UTF8 --locale=C.UTF-8 >'$dir/initdb.log' 2>&1"
    # Members of jovik_password_users must give their password, so tests can try a wrong one.
    as_owner "sed -i '1i host all +jovik_password_users 127.0.0.1/32 scram-sha-256' '$dir/data/pg_hba.conf'"
    port=$(( 55000 + RANDOM % 5000 ))
    while ! port_free "$port"; do port=$((port + 1)); done
    # A throw-away cluster: durability buys nothing here, and the tests create and drop
    # hundreds of databases.
    opts="-k '$dir' -h 127.0.0.1 -p $port -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
    as_owner "'$bindir/pg_ctl' -D '$dir/data' -l '$dir/server.log' -w -o \"$opts\" start >/dev/null"
    as_owner "'$bindir/psql' -q -h 127.0.0.1 -p $port -U postgres -d postgres -c 'CREATE ROLE jovik_password_users NOLOGIN' >/dev/null"
    printf 'PGDIR=%s\nJOVIK_TEST_PGHOST=127.0.0.1\nJOVIK_TEST_PGPORT=%s\nJOVIK_TEST_PGUSER=postgres\n' "$dir" "$port" > "$state"
    echo "pgserver: started on 127.0.0.1:$port"
    ;;
stop)
    [ -f "$state" ] || exit 0
    # shellcheck disable=SC1090
    . "$state"
    as_owner "'$bindir/pg_ctl' -D '$PGDIR/data' -m fast -w stop >/dev/null" || true
    rm -rf "$PGDIR" "$state"
    ;;
*)
    echo "usage: $0 start|stop STATEFILE" >&2
    exit 2
    ;;
esac
