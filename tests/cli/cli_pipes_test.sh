# tarvello-cli in pipes: "-" (and /dev/stdout, /dev/stdin) as the FILE of
# read, write, verify and checksum, with the bytes on the pipe and every
# word on standard error, against files made by srec_cat.
#
#   cli_pipes_test.sh PROGRAM
cli=$1
. "$(dirname "$0")/cli_lib.sh"

board=(--simulate --sim-chip 2764 --sim-image chip.bin -t 2764)
srec_cat -generate 0 0x2000 -repeat-string "pipes, both ways" -o rom.bin -binary
crc=$(crc32_of rom.bin)

# Into the chip from a pipe, then read back into one: standard output holds
# the chip's bytes and nothing else; the result line is on standard error.
cat rom.bin | "$cli" "${board[@]}" write - >out.txt 2>err.txt || fail "cat | write - failed: $(cat err.txt)"
grep -qF "wrote 8192 bytes of standard input into 2764 at 0x0000, verified  CRC-32 $crc" out.txt ||
    fail "write -: $(cat out.txt err.txt)"
same chip.bin rom.bin
"$cli" "${board[@]}" read - 2>err.txt | cat >piped.bin || fail "read - | cat failed"
same piped.bin rom.bin
grep -qF "read 8192 bytes from 2764 into standard output  CRC-32 $crc" err.txt ||
    fail "read -: no result line on stderr: $(cat err.txt)"
[ "$("$cli" "${board[@]}" read - 2>/dev/null | sha1sum)" = "$(sha1sum <rom.bin)" ] ||
    fail "read - | sha1sum is not the chip's"

# /dev/stdout is standard output too, redirected to a file or not, with or
# without --force: the shell made the file, so there is nothing to keep.
for force in "" --force; do
    rm -f redirected.bin
    "$cli" "${board[@]}" read $force /dev/stdout >redirected.bin 2>err.txt ||
        fail "read $force /dev/stdout failed: $(cat err.txt)"
    same redirected.bin rom.bin
done

# The format of a stream is --format's, raw by default.
"$cli" "${board[@]}" read --format ihex - 2>/dev/null | srec_cat - -intel -o from_hex.bin -binary ||
    fail "read --format ihex - | srec_cat failed"
same from_hex.bin rom.bin
srec_cat rom.bin -binary -o - -motorola | "$cli" "${board[@]}" verify --format srec - >out.txt 2>err.txt ||
    fail "srec_cat | verify --format srec - failed: $(cat err.txt)"
grep -qF "equals standard input (8192 bytes)" out.txt || fail "verify --format srec -: $(cat out.txt)"
# Without --format the S-record text is taken as raw bytes, too many for a 2764.
srec_cat rom.bin -binary -o - -motorola | "$cli" "${board[@]}" verify - >out.txt 2>err.txt
[ $? = 2 ] || fail "S-records taken as raw bytes were not refused: $(cat out.txt err.txt)"
grep -qF "standard input: $(srec_cat rom.bin -binary -o - -motorola | wc -c) bytes" err.txt ||
    fail "S-records taken as raw bytes: $(cat err.txt)"

# verify and checksum from standard input, under both names.
for name in - /dev/stdin; do
    "$cli" "${board[@]}" verify "$name" <rom.bin >out.txt 2>err.txt ||
        fail "verify $name < rom.bin failed: $(cat err.txt)"
    "$cli" checksum "$name" <rom.bin >out.txt 2>err.txt || fail "checksum $name failed"
    grep -qF "standard input: 8192 bytes  CRC-32 $crc" out.txt || fail "checksum $name: $(cat out.txt)"
done
cp rom.bin changed.bin
printf '\x00' | dd of=changed.bin bs=1 seek=100 conv=notrunc status=none
"$cli" "${board[@]}" verify - <changed.bin >out.txt 2>err.txt
[ $? = 1 ] || fail "verify - of a changed image did not differ"
grep -qF "0x0064" err.txt || fail "verify -: the difference is not named: $(cat err.txt)"

# What a stream cannot be: longer than the largest chip, a closed standard
# output (the chip read stays unwritten, the run fails), and a FIFO by its
# own name, which stays refused as before.
head -c 65537 /dev/zero | "$cli" "${board[@]}" verify - >out.txt 2>err.txt
[ $? = 4 ] || fail "65537 bytes on standard input were not refused"
grep -qF "standard input: larger than 64K" err.txt || fail "too long a stream: $(cat err.txt)"
"$cli" "${board[@]}" read - >&- 2>err.txt
[ $? = 4 ] || fail "read - with standard output closed did not fail"
grep -qF "read: standard output: " err.txt || fail "closed standard output: $(cat err.txt)"
mkfifo fifo
run 4 "${board[@]}" verify fifo
expect_err "named pipe"
# A file named "-" is no stream when it is named so.
cp rom.bin ./-
run 0 "${board[@]}" verify ./-

finish_tests
