# SIGINT, SIGTERM and SIGHUP in the middle of a write on the simulated
# board: the write stops between bytes, the board is left idle (the --trace
# replayed into a fresh board ends in the same state as after a run that
# ended normally), the chip holds exactly the bytes before the stop, and the
# status is 130 / 143 / 129. A 27512, so the write lasts long enough for the
# signal to find it under way even on a busy machine.
#
#   cli_signal_test.sh PROGRAM BOARD_STATE_FROM_TRACE uni|bi
cli=$1
replay=$2
mode=$3
. "$(dirname "$0")/cli_lib.sh"

srec_cat -generate 0 0x10000 -repeat-string "Tarvello EPROM test pattern 0123456789" \
    -o pattern.bin -binary

run 0 --simulate="$mode" --trace idle.txt -t 27512 checksum --count 1
idle=$("$replay" "$mode" idle.txt)

# signal_under_way SIGNAL SIZE ARGS...: runs the program with ARGS (which trace
# into trace.txt) in the background, sends SIGNAL once the trace has grown
# to $2 bytes, and leaves the exit status in $code.
signal_under_way() {
    local signal=$1 size=$2
    shift 2
    rm -f trace.txt
    "$cli" "$@" >out.txt 2>err.txt &
    local pid=$!
    while kill -0 "$pid" 2>/dev/null && [ "$(stat -c %s trace.txt 2>/dev/null || echo 0)" -lt "$size" ]; do
        sleep 0.002
    done
    kill -"$signal" "$pid" 2>/dev/null
    wait "$pid"
    code=$?
}

# Every signal whose default ends the process takes the same path: the
# terminal's (INT, QUIT, HUP), a user's or a daemon's (TERM, USR1, USR2, PWR),
# the timers' and limits' (ALRM, VTALRM, PROF, XCPU), a real-time one.
for signal in INT TERM HUP QUIT USR1 USR2 ALRM VTALRM PROF XCPU PWR RTMIN; do
    expected=$((128 + $(kill -l "$signal")))
    rm -f chip.bin
    # The write reads its 4096 bytes once before the first pulse (under 1 MB
    # of trace), then grows the trace by about 5 KB a byte: at 2 MB it is
    # well under way and far from its end.
    signal_under_way "$signal" 2000000 --simulate="$mode" --sim-chip 27512 --sim-image chip.bin \
        --trace trace.txt -t 27512 write pattern.bin --count 4096
    last="SIG$signal during a write ($mode)"
    grep -qF "the board was reset" err.txt && fail "$last: the guard spoke: $(cat err.txt)"
    [ "$code" = "$expected" ] || fail "$last: exit status $code, expected $expected: $(cat err.txt)"
    [ -s out.txt ] && fail "$last: printed a result: $(cat out.txt)"
    stop=$(sed -n 's/^write: stopped at 0x\([0-9A-F]*\).*$/\1/p' err.txt)
    if [ -z "$stop" ]; then
        fail "$last: no 'write: stopped at' on stderr: $(cat err.txt)"
        continue
    fi
    stop=$((16#$stop))
    [ "$stop" -gt 0 ] && [ "$stop" -lt 4096 ] || fail "$last: stopped at $stop, not mid-write"
    state=$("$replay" "$mode" trace.txt)
    [ "$state" = "$idle" ] || fail "$last: board left as '$state', idle is '$idle'"
    same <(bytes chip.bin 0 "$stop") <(bytes pattern.bin 0 "$stop")
    if [ "$stop" -gt 0 ]; then
        expect_err "0x0000-$(printf '0x%04X' $((stop - 1))) hold the file"
    fi
    # A signal may cut the pulse of the byte at the stop short: that one
    # may hold some of its zero bits, and the message says so.
    rest=$((stop + 1))
    grep -qF "cut short" err.txt || rest=$stop
    same <(bytes chip.bin "$rest" $((65536 - rest))) <(erased $((65536 - rest)))
done

# SIGINT during a read: no dump at all, not even the bytes read so far, and
# the board idle. A read of a whole 27512 takes only a fraction of a second,
# so on a slow machine the signal may come after the file is written; the
# dump must then be whole.
cp pattern.bin socket.bin
for attempt in 1 2 3; do
    rm -f dump.bin
    signal_under_way INT 400000 --simulate="$mode" --sim-chip 27512 --sim-image socket.bin \
        --trace trace.txt -t 27512 read dump.bin
    last="SIGINT during a read ($mode)"
    if [ "$code" = 0 ]; then
        same dump.bin pattern.bin
        continue
    fi
    [ "$code" = 130 ] || fail "$last: exit status $code, expected 130: $(cat err.txt)"
    [ -s out.txt ] && fail "$last: printed a result: $(cat out.txt)"
    grep -qE '^read: stopped (at 0x[0-9A-F]{4}|before writing dump.bin)$' err.txt ||
        fail "$last: no 'read: stopped' on stderr: $(cat err.txt)"
    [ -e dump.bin ] && fail "$last: a stopped read left dump.bin"
    [ "$(ls -A | grep -c '^\.tarvello-')" = 0 ] || fail "$last: a temporary file was left"
    state=$("$replay" "$mode" trace.txt)
    [ "$state" = "$idle" ] || fail "$last: board left as '$state', idle is '$idle'"
    same socket.bin pattern.bin
    break
done

# kill -9 during a write: no handler runs, the guard resets the board (the
# trace replayed ends idle) and says so, once. The simulated chip keeps what
# its last write-back held.
rm -f chip.bin
signal_under_way KILL 2000000 --simulate="$mode" --sim-chip 27512 --sim-image chip.bin \
    --trace trace.txt -t 27512 write pattern.bin --count 4096
last="SIGKILL during a write ($mode)"
[ "$code" = 137 ] || fail "$last: exit status $code, expected 137"
# The guard ends just after the program: wait for its word.
for _ in $(seq 200); do
    grep -qF "the board was reset" err.txt && break
    sleep 0.01
done
[ "$(cat err.txt)" = "tarvello: the program ended during a chip command; the board was reset" ] ||
    fail "$last: stderr: $(cat err.txt)"
state=$("$replay" "$mode" trace.txt)
[ "$state" = "$idle" ] || fail "$last: board left as '$state', idle is '$idle'"
[ "$(ls -A | grep -c '^\.tarvello-')" = 0 ] || fail "$last: a temporary file was left"

finish_tests
