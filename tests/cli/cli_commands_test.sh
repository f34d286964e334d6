# Every command of tarvello-cli against the simulated board in one mode,
# with image files made by srec_cat, dd and head, checking the files and
# the simulated chip byte for byte.
#
#   cli_commands_test.sh PROGRAM uni|bi
cli=$1
mode=$2
. "$(dirname "$0")/cli_lib.sh"

board=(--simulate="$mode" --sim-chip 27256 --sim-image chip.bin)
# A pattern whose period (39 bytes) lines up with no power of two, so a
# shifted or wrapped address shows.
srec_cat -generate 0 0x8000 -repeat-string "Tarvello EPROM test pattern 0123456789" \
    -o pattern.bin -binary
crc=$(crc32_of pattern.bin)

run 0 "${board[@]}" info
expect_out "${mode^}directional mode"
expect_out "27256 in the socket"

run 0 "${board[@]}" -t 27256 blank
expect_out "27256 is empty"
[ -e chip.bin ] || fail "blank: the simulated chip was not kept in chip.bin"
same chip.bin <(erased 0x8000)

run 0 "${board[@]}" -t 27256 write pattern.bin
expect_out "wrote 32768 bytes of pattern.bin into 27256 at 0x0000, verified  CRC-32 $crc"
same chip.bin pattern.bin

run 0 "${board[@]}" -t 27256 verify pattern.bin
expect_out "equals pattern.bin (32768 bytes)  CRC-32 $crc"

run 0 "${board[@]}" -t 27256 read dump.bin
expect_out "read 32768 bytes from 27256 into dump.bin  CRC-32 $crc"
same dump.bin pattern.bin

# A 27C256 is read and compared as a 27256, and write refuses it before the
# board is touched: the chip is the one written above.
run 0 "${board[@]}" -t 27c256 verify pattern.bin
expect_out "equals pattern.bin"
run 2 "${board[@]}" -t 27C256 write dump.bin
expect_err "write: a 27C256 programs at 12.5 V to 13 V by maker, unlike the 27256 (at 12.5 V)"
same chip.bin pattern.bin
run 0 types
expect_out "  27C256  reads only: programs at 12.5 V to 13 V by maker"
expect_out "27512    65536 bytes  programs at 12.5 V, Vpp on pin 22"

run 0 "${board[@]}" -t 27256 checksum
expect_out "CRC-32 $crc"
run 0 checksum pattern.bin
expect_out "pattern.bin: 32768 bytes  CRC-32 $crc"

run 1 "${board[@]}" -t 27256 blank
expect_err "blank: not empty at 0x0000 (0x54)"

# Part of the chip, with $ and 0x numbers.
run 0 "${board[@]}" -t 27256 read part.bin --start '$100' --count 0x80
expect_out "read 128 bytes from 27256 at 0x0100 into part.bin"
same part.bin <(bytes pattern.bin 256 128)

# Part of a file into part of a fresh chip; the rest stays erased.
fresh=(--simulate="$mode" --sim-chip 27256 --sim-image fresh.bin)
head -c 16384 pattern.bin >half.bin
run 0 "${fresh[@]}" -t 27256 write half.bin --start 0x1000 --offset 0x2000 --count 256
expect_out "wrote 256 bytes of half.bin from offset 0x2000 into 27256 at 0x1000, verified"
same <(bytes fresh.bin 0 4096) <(erased 4096)
same <(bytes fresh.bin 4096 256) <(bytes pattern.bin 8192 256)
same <(bytes fresh.bin 4352 28416) <(erased 28416)
run 0 "${fresh[@]}" -t 27256 verify half.bin --start 0x1000 --offset 0x2000 --count 256

# --blank-check stops a write to a chip that is not empty, before a pulse.
cp chip.bin before.bin
run 1 "${board[@]}" -t 27256 write half.bin --blank-check
expect_err "not empty"
same chip.bin before.bin

# A difference names its address and both bytes.
chip_byte=$(bytes pattern.bin $((0x1A3)) 1 | od -An -tx1 | tr -d ' \n' | tr a-f A-F)
cp pattern.bin changed.bin
printf '\x3c' | dd of=changed.bin bs=1 seek=$((0x1A3)) conv=notrunc status=none
run 1 "${board[@]}" -t 27256 verify changed.bin
expect_err "verify: differs at 0x01A3: chip 0x$chip_byte, file 0x3C"

# A bit that is programmed cannot be set again without UV light: the chip
# holds a character of the pattern at 0x0010, the file wants 0xFF there. The
# read before the first pulse finds it: nothing is pulsed.
cp pattern.bin unprogrammable.bin
printf '\xff' | dd of=unprogrammable.bin bs=1 seek=16 conv=notrunc status=none
cp chip.bin before.bin
run 1 "${board[@]}" -t 27256 write unprogrammable.bin --no-verify
held=$(bytes pattern.bin 16 1 | od -An -tx1 | tr -d ' \n' | tr a-f A-F)
expect_err "write: the chip is not blank where the file goes: 0x0010 holds 0x$held, 0xFF is wanted; erase it first (1 byte is in the way, the first at 0x0010); nothing was programmed"
same chip.bin before.bin
# A chip that needs only bits cleared takes the file: 0x00 over the pattern.
head -c 16 /dev/zero >zeros.bin
run 0 "${board[@]}" -t 27256 write zeros.bin
same <(bytes chip.bin 0 16) zeros.bin
cp before.bin chip.bin
# A 0xFF byte is read, not pulsed; --exact-protocol pulses it as every other
# byte, with the same outcome, and takes more port accesses for it.
run 0 "${fresh[@]}" --trace fast.trace -t 27256 write unprogrammable.bin --count 17
rm fresh.bin
run 0 "${fresh[@]}" --trace exact.trace --exact-protocol -t 27256 write unprogrammable.bin --count 17
same <(bytes fresh.bin 0 17) <(bytes unprogrammable.bin 0 17)
[ "$(wc -l <fast.trace)" -lt "$(wc -l <exact.trace)" ] ||
    fail "--exact-protocol: $(wc -l <exact.trace) accesses, not more than the $(wc -l <fast.trace) of the default"

# Intel HEX and S-record files made by srec_cat, in and out.
srec_cat pattern.bin -binary -o pattern.hex -intel
srec_cat pattern.bin -binary -o pattern.s19 -motorola
hexed=(--simulate="$mode" --sim-chip 27256 --sim-image hexed.bin)
run 0 "${hexed[@]}" -t 27256 write pattern.hex
expect_out "CRC-32 $crc"
same hexed.bin pattern.bin
run 0 "${hexed[@]}" -t 27256 verify pattern.s19
run 0 "${hexed[@]}" -t 27256 read dump.hex
srec_cat dump.hex -intel -o dump_hex.bin -binary
same dump_hex.bin pattern.bin
run 0 "${hexed[@]}" -t 27256 read dump.txt --format srec
srec_cat dump.txt -motorola -o dump_srec.bin -binary
same dump_srec.bin pattern.bin
# --verbose says on stderr which board and what file it used.
last="verify -v"
"$cli" "${hexed[@]}" -v -t 27256 verify pattern.hex >out.txt 2>err.txt || fail "$last failed"
expect_err "${mode^}directional mode: Simulated board"
expect_err "pattern.hex: Intel HEX, "
run 0 checksum pattern.s19
expect_out "pattern.s19: 32768 bytes  CRC-32 $crc"

# A 2764 monitor linked at 0xE000: its data is where write and verify take
# it from, and they say so; an explicit --offset that reaches only the fill
# below it is refused with the one that works, before the board is opened.
bytes pattern.bin 0 8192 >monitor.bin
srec_cat monitor.bin -binary -offset 0xE000 -o top.hex -intel
top=(--simulate="$mode" --sim-chip 2764 --sim-image top.bin)
notes=1 run 0 "${top[@]}" -t 2764 write top.hex
expect_err "data at 0xE000-0xFFFF: writing 0xE000-0xFFFF of top.hex to 0x0000-0x1FFF"
same top.bin monitor.bin
notes=1 run 0 "${top[@]}" -t 2764 verify top.hex
expect_err "data at 0xE000-0xFFFF: comparing 0xE000-0xFFFF of top.hex with 0x0000-0x1FFF"
rm top.bin
for count in "" "--count 8192"; do
    # shellcheck disable=SC2086 # $count is empty or two words
    run 2 "${top[@]}" -t 2764 write top.hex --offset 0 $count
    expect_err "the range 0x0000-0x1FFF of top.hex holds no data; its data lies at 0xE000-0xFFFF: give --offset 0xE000"
    [ -e top.bin ] && fail "$last: the board was opened"
done
# Part of the data: written as asked, with a note of what is left out.
notes=1 run 0 "${top[@]}" -t 2764 write top.hex --offset 0xF000 --count 4096
expect_err "note: the data of top.hex at 0xE000-0xEFFF lies outside the range 0xF000-0xFFFF and is left out"
same <(bytes top.bin 0 4096) <(bytes monitor.bin 4096 4096)

# Without --sim-chip the simulated socket holds the -t chip: a 27256 image
# read back as it is.
cp pattern.bin socket.bin
run 0 --simulate="$mode" --sim-image socket.bin -t 27256 read socket_dump.bin
same socket_dump.bin pattern.bin
same socket.bin pattern.bin

# A 2764 image written with dd into a 2764 socket, no verify asked.
dd if=pattern.bin of=small.bin bs=8192 count=1 status=none
run 0 --simulate="$mode" --sim-chip 2764 --sim-image small_chip.bin -t 2764 write small.bin \
    --no-verify
expect_out "(not verified)"
same small_chip.bin small.bin

finish_tests
