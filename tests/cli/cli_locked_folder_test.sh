# read into a file the user may write in a folder they may not: the dump
# is written in place, and under a file-size limit (ulimit -f) it is
# refused before a byte of the old file changes, raw and as HEX text, with
# the file's status and the reason. As root every folder is writable, so
# the runs are made as "nobody" then.
#
#   cli_locked_folder_test.sh PROGRAM
cli=$1
. "$(dirname "$0")/cli_lib.sh"
# The folder without write permission must get it back to be removed.
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT

as_user=()
if [ "$(id -u)" = 0 ]; then
    if ! command -v setpriv >/dev/null; then
        echo "skipped: running as root without setpriv to become an ordinary user"
        exit 0
    fi
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    chmod 755 "$work"
fi

head -c 3000 /dev/zero | tr '\0' '\125' >old.bin
mkdir locked
for name in dump.bin dump.hex; do
    cp old.bin "locked/$name"
    chmod 666 "locked/$name"
done
chmod 555 locked
if ! "${as_user[@]}" test -x "$cli" -a -w locked/dump.bin; then
    echo "skipped: the ordinary user cannot reach $cli or the test's folder"
    exit 0
fi

# locked_run CODE LIMIT ARGS...: runs the program as the ordinary user with
# `ulimit -f LIMIT` (KB; "unlimited" for none).
locked_run() {
    local expected=$1 limit=$2
    shift 2
    "${as_user[@]}" bash -c 'ulimit -f "$1" && shift && exec "$@"' - "$limit" "$cli" "$@" \
        >out.txt 2>err.txt
    local code=$?
    last="tarvello-cli $* (ulimit -f $limit)"
    [ "$code" = "$expected" ] || fail "$last: exit status $code, expected $expected: $(cat err.txt)"
}

for name in dump.bin dump.hex; do
    locked_run 4 4 --simulate --sim-chip 2764 -t 2764 read "locked/$name" --force
    [ -s out.txt ] && fail "$last: printed a result: $(cat out.txt)"
    expect_err "read: locked/$name: File too large"
    same "locked/$name" old.bin
done
locked_run 0 unlimited --simulate --sim-chip 2764 -t 2764 read locked/dump.bin --force
expect_out "read 8192 bytes from 2764 into locked/dump.bin"
same locked/dump.bin <(erased 8192)
[ "$(ls -A locked | tr '\n' ' ')" = "dump.bin dump.hex " ] || fail "$last: left $(ls -A locked)"

finish_tests
