# Two programs on one simulated chip image: the second is refused while the
# first runs, with the first one's pid, a status of its own and the file
# untouched by it; the first is not disturbed. After the first is gone,
# however it ended (kill -9 included), the file is free again and holds
# every byte the first one programmed.
#
#   cli_two_programs_test.sh PROGRAM uni|bi
cli=$1
mode=$2
. "$(dirname "$0")/cli_lib.sh"

srec_cat -generate 0 0x1000 -repeat-string "first program " -o a4k.bin -binary
srec_cat -generate 0 0x1000 -repeat-string "second program " -o b4k.bin -binary
board=(--simulate="$mode" --sim-chip 27512 --sim-image two.bin -t 27512)

# first_under_way ARGS...: starts the first program in the background with
# ARGS, tracing to trace.txt, and returns once its write is under way (the
# read before the first pulse is about 1 MB of trace). Its pid is in $first.
first_under_way() {
    rm -f trace.txt
    "$cli" "${board[@]}" --trace trace.txt "$@" >first_out.txt 2>first_err.txt &
    first=$!
    while kill -0 "$first" 2>/dev/null &&
        [ "$(stat -c %s trace.txt 2>/dev/null || echo 0)" -lt 1500000 ]; do
        sleep 0.002
    done
    kill -0 "$first" 2>/dev/null || fail "the first program ended too soon: $(cat first_err.txt)"
}

first_under_way write a4k.bin
run 3 "${board[@]}" write b4k.bin --start 0x8000
expect_err "the simulated chip in two.bin is in use by another program (pid $first)"
wait "$first"
code=$?
last="the first program"
[ "$code" = 0 ] || fail "$last: exit status $code: $(cat first_err.txt)"
grep -qF "verified" first_out.txt || fail "$last: no 'verified': $(cat first_out.txt)"
same <(bytes two.bin 0 4096) a4k.bin
same <(bytes two.bin 4096 61440) <(erased 61440)

# Killed with nothing to catch: the lock goes with the process, and the
# file holds the bytes programmed up to the kill.
rm -f two.bin
first_under_way write a4k.bin
kill -KILL "$first"
wait "$first" 2>/dev/null
run 0 "${board[@]}" read dump.bin
same dump.bin two.bin
k=0
while [ "$k" -lt 4096 ] && cmp -s <(bytes two.bin "$k" 1) <(bytes a4k.bin "$k" 1); do
    k=$((k + 1))
done
last="after kill -9"
[ "$k" -gt 0 ] && [ "$k" -lt 4096 ] || fail "$last: $k bytes programmed, not a write under way"
same <(bytes two.bin $((k + 1)) $((65535 - k))) <(erased $((65535 - k)))

finish_tests
