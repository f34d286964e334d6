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

# A board that never ends a pulse is the board's fault, not the chip's.
run 3 "${sim[@]}" --sim-fault no-ack -t 2764 write pattern.bin
expect_err "write: the board did not end the programming pulse at 0x0000; no byte was programmed"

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

# A port that cannot read what the board returns in this mode.
case $mode in
bi) unreadable=data-unreadable ;;
uni) unreadable=control-reads-latch ;;
esac
run 3 "${sim[@]}" --sim-fault "$unreadable" info
expect_err "board not usable: "

finish_tests
