# The verified read, the SHA-1 and every difference through tarvello-cli,
# in one mode: the words, the exit status and the bytes kept, with sha1sum
# and cmp -l as the independent judges.
#
#   cli_reads_test.sh PROGRAM uni|bi
cli=$1
mode=$2
. "$(dirname "$0")/cli_lib.sh"

srec_cat -generate 0 0x2000 -repeat-string "Tarvello EPROM test pattern 0123456789" \
    -o pattern.bin -binary
sim=(--simulate="$mode" --sim-chip 2764)
advice="check the chip's seating and the board's power"

# sha1 FILE: the SHA-1 that sha1sum gives.
sha1() {
    sha1sum "$1" | cut -d' ' -f1
}

# A stable chip: verified, and the dump's SHA-1 is sha1sum's.
cp pattern.bin chip.bin
run 0 "${sim[@]}" --sim-image chip.bin -t 2764 read good.bin
expect_out "Read 8192 bytes: verified (2 reads agree)"
expect_out "read 8192 bytes from 2764 into good.bin  CRC-32 "
expect_out "SHA-1 $(sha1 pattern.bin)  sum "
same good.bin pattern.bin
run 0 checksum pattern.bin
expect_out "SHA-1 $(sha1 pattern.bin)"
head -c 100 pattern.bin >short.bin
run 0 checksum short.bin
expect_out "short.bin: 100 bytes  CRC-32 "
expect_out "SHA-1 $(sha1 short.bin)  sum "
run 0 "${sim[@]}" --sim-image chip.bin -t 2764 --reads 3 read three.bin
expect_out "Read 8192 bytes: verified (3 reads agree)"
same three.bin pattern.bin

# The read cases with unstable cells: status 1, the cells named with every
# value read, and the file written all the same, the other bytes as the
# chip holds them.
only_cells_differ() { # FILE ADDRESS...: FILE is the pattern but at the addresses
    local wanted=" $* " n _a _b
    while read -r n _a _b; do
        case "$wanted" in
        *" $((n - 1)) "*) ;;
        *) fail "$last: $1 differs from the chip at $((n - 1))" ;;
        esac
    done < <(cmp -l "$1" pattern.bin)
}
run 1 "${sim[@]}" --sim-image chip.bin --sim-fault unstable=0x100 -t 2764 read one.bin
expect_err "Read 8192 bytes, 1 cell unstable: \$0100 read \$"
expect_err " — $advice"
expect_err "read 8192 bytes from 2764 into one.bin  CRC-32 "
grep -qE '^Read 8192 bytes, 1 cell unstable: \$0100 read (\$[0-9A-F]{2}, ){3}\$[0-9A-F]{2} — ' err.txt ||
    fail "$last: the cell's four reads are not named: $(cat err.txt)"
only_cells_differ one.bin 256

run 1 "${sim[@]}" --sim-image chip.bin --sim-fault unstable=0 --sim-fault unstable=0x100 \
    --sim-fault unstable=0x1FFF -t 2764 read several.bin
expect_err "Read 8192 bytes, 3 cells unstable — $advice:"
for cell in 0000 0100 1FFF; do
    grep -q "^[$]$cell read [$]" err.txt || fail "$last: \$$cell is not named: $(cat err.txt)"
done
only_cells_differ several.bin 0 256 8191

# Every cell, as with no chip seated: the first 16 and how many more, all
# of them with -v.
run 1 "${sim[@]}" --sim-fault all-unstable -t 2764 read none.bin
cells=$(sed -n 's/^Read 8192 bytes, \([0-9]*\) cells unstable — .*/\1/p' err.txt)
[ -n "$cells" ] && [ "$cells" -gt 8000 ] || fail "$last: not nearly every cell unstable: $(head -3 err.txt)"
[ "$(grep -c '^\$[0-9A-F]\{4\} read ' err.txt)" = 16 ] || fail "$last: not 16 cells listed"
expect_err "and $((cells - 16)) more"
[ -s none.bin ] || fail "$last: no file written"
run 1 "${sim[@]}" --sim-fault all-unstable -t 2764 read -v all.bin
[ "$(grep -c '^\$[0-9A-F]\{4\} read ' err.txt)" = "$cells" ] || fail "$last: -v does not list every cell"
grep -q ' more$' err.txt && fail "$last: -v left cells out"
# The checksum of the chip reads it the same way.
run 1 "${sim[@]}" --sim-image chip.bin --sim-fault unstable=0x100 -t 2764 checksum
expect_err "Read 8192 bytes, 1 cell unstable: \$0100 read \$"
expect_err "2764 0x0000-0x1FFF: 8192 bytes  CRC-32 "

# --reads 1 is the single read of old: nothing compared, nothing said.
run 0 "${sim[@]}" --sim-image chip.bin --sim-fault unstable=0x100 -t 2764 --reads 1 read once.bin
grep -q '^Read ' out.txt && fail "$last: a single read claims a verdict: $(cat out.txt)"
only_cells_differ once.bin 256

for bad in 0 17 x -2; do
    run 2 "${sim[@]}" -t 2764 --reads "$bad" read bad.bin
    expect_err "--reads: '$bad' is not a number from 1 to 16 (1 reads once, 2 or more compare the reads)"
done
run 2 "${sim[@]}" -t 2764 --reads 3 verify pattern.bin
expect_err "--reads is only for read and the checksum of the chip"
run 2 "${sim[@]}" -t 2764 --list read list.bin
expect_err "--list is only for verify"
[ -e bad.bin ] || [ -e list.bin ] && fail "a refused read wrote its file"

# Every difference: 20 bytes changed in a copy of the chip's contents.
cp pattern.bin changed.bin
for a in 3 17 100 255 256 257 1000 2000 3000 4000 4095 4096 5000 6000 7000 7500 8000 8100 8190 8191; do
    printf '\001' | dd of=changed.bin bs=1 seek="$a" conv=notrunc status=none
done
# cmp -l gives 1-based decimal offsets and octal bytes; ours are the chip
# address and both bytes in hex, chip first as cmp's first file.
cmp -l pattern.bin changed.bin | while read -r n a b; do
    printf '0x%04X 0x%02X 0x%02X\n' $((n - 1)) $((8#$a)) $((8#$b))
done >expected_list.txt
[ "$(wc -l <expected_list.txt)" = 20 ] || fail "the changed copy does not differ in 20 bytes"
# "0x0003: chip 0x76, file 0x01", the first and the second difference as the messages word them.
read -r a c f < <(sed -n 1p expected_list.txt)
first="$a: chip $c, file $f"
read -r a c f < <(sed -n 2p expected_list.txt)
second="  $a: chip $c, file $f"
"$cli" "${sim[@]}" --sim-image chip.bin -t 2764 verify --list changed.bin >out.txt 2>err.txt
code=$?
last="tarvello-cli verify --list changed.bin"
[ "$code" = 1 ] || fail "$last: exit status $code, expected 1"
same out.txt expected_list.txt
expect_err "verify: differs at $first (20 bytes differ)"
grep -q '^  0x' err.txt && fail "$last: the list is on stderr too: $(cat err.txt)"
# An equal chip: standard output stays empty, the word is on stderr.
"$cli" "${sim[@]}" --sim-image chip.bin -t 2764 verify --list pattern.bin >out.txt 2>err.txt ||
    fail "verify --list of an equal file failed: $(cat err.txt)"
[ -s out.txt ] && fail "verify --list of an equal file printed: $(cat out.txt)"
expect_err "verify: 2764 at 0x0000 equals pattern.bin"

# Without --list the message names the first 16 and how many more; -v all.
run 1 "${sim[@]}" --sim-image chip.bin -t 2764 verify changed.bin
expect_err "verify: differs at $first (20 bytes differ)"
expect_err "$second"
[ "$(grep -c '^  0x' err.txt)" = 15 ] || fail "$last: not 16 differences named: $(cat err.txt)"
expect_err "and 4 more"
run 1 "${sim[@]}" --sim-image chip.bin -t 2764 verify -v changed.bin
[ "$(grep -c '^  0x' err.txt)" = 19 ] || fail "$last: -v does not name all 20: $(cat err.txt)"
expect_err "  0x1FFF: chip "
finish_tests
