# The simulated board's fault switches through tarvello-cli, in one mode:
# each failure is named with its address and ends with its exit status.
#
#   cli_faults_test.sh PROGRAM uni|bi
cli=$1
mode=$2
. "$(dirname "$0")/cli_lib.sh"

srec_cat -generate 0 0x2000 -repeat-string "Tarvello EPROM test pattern 0123456789" \
    -o pattern.bin -binary
sim=(--simulate="$mode" --sim-chip 2764 --sim-image chip.bin)

# A cell no pulse changes: the bytes before it hold the file.
run 1 "${sim[@]}" --sim-fault stuck=0x10 -t 2764 write pattern.bin
expect_err "write: byte at 0x0010 did not program (wanted 0x65, reads 0xFF after"
expect_err "0x0000-0x000F hold the file"
same <(bytes chip.bin 0 16) <(bytes pattern.bin 0 16)
rm chip.bin

# A cell that reads differently each time fails the empty test there.
run 1 "${sim[@]}" --sim-fault unstable=0x100 -t 2764 blank
expect_err "blank: read error at 0x0100"

# A board that never ends a pulse is the board's fault, not the chip's; the
# programming voltage was on for the whole time-out.
run 3 "${sim[@]}" --sim-fault no-ack -t 2764 write pattern.bin
expect_err "write: the board did not end the programming pulse at 0x0000; the byte at 0x0000 may be partly programmed; no byte before it was programmed"

# An acknowledge stuck high ends every pulse as soon as it is asked for: no
# pulse is given, a board fault (exit 3), and the chip stays blank.
run 3 "${sim[@]}" --sim-fault ack-stuck-high -t 2764 write pattern.bin
expect_err "write: byte at 0x0000 did not program: the board's pulse acknowledge never went low, so no pulse was given: check the board and its power; no byte was programmed"
same <(bytes chip.bin 0 8192) <(erased 8192)
rm chip.bin

# A slow acknowledge is still an acknowledge.
run 0 "${sim[@]}" --sim-fault slow-ack=50 -t 2764 write pattern.bin --count 64
same <(bytes chip.bin 0 64) <(bytes pattern.bin 0 64)

run 3 "${sim[@]}" --sim-fault no-board -t 2764 read out.bin
expect_err "no board: No board answers on this port."
[ -e out.bin ] && fail "a read without a board made out.bin"

# A cable pulled during the loop: floating lines read 0xFF and look like an
# erased chip, so neither a dump nor "empty" may come of it.
run 3 --simulate="$mode" --sim-chip 2764 --sim-fault unplug-after=3000 -t 2764 read pulled.bin
expect_err "read: the board stopped answering while reading: its result does not count"
[ -e pulled.bin ] && fail "a read from an unplugged board made pulled.bin"
run 3 --simulate="$mode" --sim-chip 2764 --sim-fault unplug-after=3000 -t 2764 blank
expect_err "blank: the board stopped answering"

# A port call that fails in the middle of a loop (the card or its driver in
# trouble): the loop stops at that byte with exit 3, names the address and
# the reason, and leaves no dump; a write says how far the chip holds the
# file, and the simulated chip shows exactly that.
cp pattern.bin written.bin
for cmd in "read failed.bin" blank "verify pattern.bin" checksum; do
    chip=(--sim-image written.bin)
    [ "$cmd" = blank ] && chip=()
    run 3 --simulate="$mode" --sim-chip 2764 "${chip[@]}" --sim-fault port-error-after=3000 \
        -t 2764 $cmd
    expect_err "${cmd%% *}: port error while "
    expect_err ": simulated port: Input/output error"
    grep -qE 'while (reading|comparing) at 0x0[0-9A-F]{3}: ' err.txt ||
        fail "$last: no address of the failed byte: $(cat err.txt)"
done
[ -e failed.bin ] && fail "a read through a failing port made failed.bin"
rm -f chip.bin
run 3 "${sim[@]}" --sim-fault port-error-after=400000 -t 2764 write pattern.bin
stop=$(sed -n 's/^write: port error while writing at 0x\([0-9A-F]*\): simulated port: .*$/\1/p' err.txt)
if [ -z "$stop" ]; then
    fail "$last: no 'port error while writing at' on stderr: $(cat err.txt)"
else
    stop=$((16#$stop))
    [ "$stop" -gt 0 ] || fail "$last: failed at the first byte, not in the middle of the loop"
    expect_err "0x0000-$(printf '0x%04X' $((stop - 1))) hold the file; $(printf '0x%04X' "$stop") may be partly programmed"
    same <(bytes chip.bin 0 "$stop") <(bytes pattern.bin 0 "$stop")
    # The failure may come after the failed byte's pulse (in its read-back),
    # so that byte may hold its value; past it the chip is still erased.
    rest=$((stop + 1))
    same <(bytes chip.bin "$rest" $((8192 - rest))) <(erased $((8192 - rest)))
fi
# The port fails in the read of the chip before the first pulse: nothing
# was pulsed.
rm -f chip.bin
run 3 "${sim[@]}" --sim-fault port-error-after=200 -t 2764 write pattern.bin
expect_err "write: port error while writing at 0x0002 (checking the chip before the first pulse): simulated port: Input/output error; no byte was programmed"
same <(bytes chip.bin 0 8192) <(erased 8192)
# The port fails on the first byte (after the read before it): none before
# it holds the file.
rm -f chip.bin
run 3 "${sim[@]}" --sim-fault port-error-after=200 -t 2764 write pattern.bin --count 1
expect_err "write: port error while writing at 0x0000: simulated port: Input/output error; no byte before it was programmed; 0x0000 may be partly programmed"

# A port that cannot read what the board returns in this mode.
case $mode in
bi) unreadable=data-unreadable ;;
uni) unreadable=control-reads-latch ;;
esac
run 3 "${sim[@]}" --sim-fault "$unreadable" info
expect_err "board not usable: "

finish_tests
