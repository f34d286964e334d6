# Shared by the tarvello-cli test scripts: a scratch folder, a runner that
# checks the exit status, and checks on what was printed and on files.
set -u

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvello-cli-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# run CODE ARGS...: runs the program, keeps stdout in out.txt and stderr in
# err.txt, and checks the exit status.
run() {
    local expected=$1
    shift
    "$cli" "$@" >out.txt 2>err.txt
    local code=$?
    last="tarvello-cli $*"
    if [ "$code" != "$expected" ]; then
        fail "$last: exit status $code, expected $expected"
        sed 's/^/  stdout: /' out.txt >&2
        sed 's/^/  stderr: /' err.txt >&2
    fi
    # A failure prints nothing on standard output, a success nothing on
    # standard error (it is no terminal here, so no progress line either),
    # unless the run has a note to give (notes=1 run ...).
    if [ "$expected" = 0 ] && [ -z "${notes:-}" ] && [ -s err.txt ]; then
        fail "$last: printed on stderr: $(cat err.txt)"
    fi
    if [ "$expected" != 0 ] && [ -s out.txt ]; then
        fail "$last: printed on stdout: $(cat out.txt)"
    fi
}

# expect_out TEXT / expect_err TEXT: the last run printed TEXT.
expect_out() {
    grep -qF -- "$1" out.txt || fail "$last: '$1' not on stdout: $(cat out.txt)"
}
expect_err() {
    grep -qF -- "$1" err.txt || fail "$last: '$1' not on stderr: $(cat err.txt)"
}

# same FILE1 FILE2: byte for byte.
same() {
    cmp -s "$1" "$2" || fail "${last:-setup}: $1 and $2 differ: $(cmp "$1" "$2" 2>&1)"
}

# bytes FILE SKIP COUNT: COUNT bytes of FILE from SKIP, on stdout.
bytes() {
    dd if="$1" bs=1 skip="$2" count="$3" status=none
}

# erased N: N bytes of 0xFF, as an erased chip holds.
erased() {
    srec_cat -generate 0 "$1" -constant 0xFF -o - -binary
}

# crc32 FILE: the CRC-32 of FILE as srec_cat computes it, in lower-case hex.
crc32_of() {
    local size
    size=$(stat -c %s "$1")
    srec_cat "$1" -binary -crc32-b-e "$size" -o - -binary | tail -c 4 | od -An -tx1 | tr -d ' \n'
}

finish_tests() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}
