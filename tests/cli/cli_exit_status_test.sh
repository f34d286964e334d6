# The exit status of every command when the board, the port, a file or the
# verify after a write fails: a script must never see 0 for a run that did
# not do all it was asked, nor a failure without its words.
#
#   cli_exit_status_test.sh PROGRAM uni|bi
cli=$1
mode=$2
. "$(dirname "$0")/cli_lib.sh"

srec_cat -generate 0 0x2000 -repeat-string "Tarvello EPROM test pattern 0123456789" \
    -o pattern.bin -binary
sim=(--simulate="$mode" --sim-chip 2764)

# No board answers: every command that needs one ends with 3, says so, and
# prints no result.
while read -r command; do
    type=(-t 2764)
    [ "$command" = info ] && type=()
    run 3 "${sim[@]}" --sim-fault no-board "${type[@]}" $command
    expect_err "no board: No board answers on this port."
done <<'EOF'
info
blank
read dump.bin
write pattern.bin
verify pattern.bin
checksum
EOF
[ -e dump.bin ] && fail "a read without a board made dump.bin"

# A port whose data lines cannot be read: the bidirectional board answers,
# but no byte could be read; --verbose names what the detection found.
if [ "$mode" = bi ]; then
    run 3 "${sim[@]}" --sim-fault data-unreadable -v -t 2764 blank
    expect_err "WRONG HARDWARE!: Simulated board"
    expect_err "board not usable: A board answers, but this port cannot read its data lines"
fi

# A verify that finds differences ends with 1 and names the first; the
# count of them only when there is more than one.
erased 8192 >blank.bin
cp blank.bin one_off.bin
printf '\x00' | dd of=one_off.bin bs=1 seek=5 conv=notrunc status=none
cp one_off.bin two_off.bin
printf '\x12' | dd of=two_off.bin bs=1 seek=9 conv=notrunc status=none
run 1 "${sim[@]}" --sim-image blank.bin -t 2764 verify one_off.bin
expect_err "verify: differs at 0x0005: chip 0xFF, file 0x00"
grep -q "bytes differ" err.txt && fail "$last: a single difference counted: $(cat err.txt)"
run 1 "${sim[@]}" --sim-image blank.bin -t 2764 verify two_off.bin
expect_err "verify: differs at 0x0005: chip 0xFF, file 0x00 (2 bytes differ)"

# A port that fails in the verify pass after a good write: the write is not
# "verified", the status is the port's. The accesses a write makes without
# and with its verify (one trace line each) put the failure in the verify.
traced_accesses() {
    rm -f counted.txt
    "$cli" "${sim[@]}" --trace counted.txt -t 2764 write pattern.bin --count 16 "$@" \
        >counted.out 2>&1
    wc -l <counted.txt
    rm -f counted.txt
}
unverified=$(traced_accesses --no-verify)
verified=$(traced_accesses)
[ "$verified" -gt "$unverified" ] || fail "a verify made no port accesses ($unverified, $verified)"
run 3 "${sim[@]}" --sim-fault port-error-after=$(((unverified + verified) / 2)) -t 2764 \
    write pattern.bin --count 16
expect_err "write: verify: port error while comparing"
expect_err ": simulated port: Input/output error"

# A file the run must write that cannot be written at the end (a file size
# limit of 4 KB, below the trace): the command's result stands on stdout,
# and the status is the file's, with the reason. A chip image cannot have
# the 8 KB of the chip below that limit: the run is refused before the
# board is touched, with the board's status, and no chip file is left.
#
# status_under_limit CODE ARGS...: runs with `ulimit -f 4` in a subshell.
status_under_limit() {
    local expected=$1
    shift
    (ulimit -f 4 && exec "$cli" "$@") >out.txt 2>err.txt
    local code=$?
    last="tarvello-cli $* (ulimit -f 4)"
    [ "$code" = "$expected" ] || fail "$last: exit status $code, expected $expected: $(cat err.txt)"
}
status_under_limit 3 "${sim[@]}" --sim-image chip.bin -t 2764 write pattern.bin --count 16
[ -s out.txt ] && fail "$last: printed a result: $(cat out.txt)"
expect_err "no board: chip.bin: cannot write: File too large"
[ -e chip.bin ] && fail "$last: left chip.bin behind"
status_under_limit 4 "${sim[@]}" --trace trace.txt -t 2764 checksum
expect_out "2764 0x0000-0x1FFF: 8192 bytes"
expect_err "Trace stopped: File too large (trace.txt)"
rm -f trace.txt
# The trace stops after the write, in the note the write leaves, and is
# still a file that could not be written when the run ends.
status_under_limit 4 "${sim[@]}" --trace trace.txt -t 2764 write pattern.bin --count 16 \
    --no-verify
expect_err "Trace stopped: File too large (trace.txt)"
rm -f trace.txt
# A failure that is already the command's keeps its own status, a trace
# that stopped notwithstanding.
status_under_limit 3 "${sim[@]}" --trace trace.txt --sim-fault no-ack -t 2764 \
    write pattern.bin --count 16
expect_err "write: the board did not end the programming pulse"
rm -f trace.txt

finish_tests
