# The exit status of every failure class of tarvello-cli, and that a failure
# leaves the files it was given as they were.
#
#   cli_failures_test.sh PROGRAM
cli=$1
. "$(dirname "$0")/cli_lib.sh"

sim=(--simulate --sim-chip 2764)
head -c 8192 /dev/zero | tr '\0' '\125' >u.bin

# 2: usage.
run 2 --frobnicate info
expect_err "frobnicate"
run 2 "${sim[@]}" -t 2764 read out.bin --start 0xZZ
expect_err "--start: '0xZZ' is not a number"
run 2 "${sim[@]}" -t 2764 read out.bin --count 9000
expect_err "--count 9000: a 2764 holds 8192 bytes from --start 0"
run 2 "${sim[@]}" -t 2764 write u.bin --offset 8192
expect_err "--offset 8192: u.bin holds 8192 bytes"
run 2 "${sim[@]}" read out.bin
expect_err "-t 2764"
run 2 "${sim[@]}" -t 2764 frob
expect_err "unknown command 'frob'"
# Without --sim-chip the socket holds the -t chip: a fault's cell address
# is checked against that chip, not the default 27512.
for chip in "" "--sim-chip 2764"; do
    # shellcheck disable=SC2086 # $chip is empty or two words
    run 2 --simulate $chip -t 2764 --sim-fault stuck=0x2000 blank
    expect_err "--sim-fault: stuck: address 0x2000 is outside the 8192 bytes of the chip"
done
[ -e out.bin ] && fail "a usage error made out.bin"

# 3: no board.
run 3 --port "$work/no-such-port" info
expect_err "no board: $work/no-such-port: No such file or directory"
: >not-a-port
run 3 --port "$work/not-a-port" -t 2764 read out.bin
expect_err "no board: $work/not-a-port"
[ -e out.bin ] && fail "a read without a board made out.bin"

# 4: files.
run 4 "${sim[@]}" -t 2764 write missing.bin
expect_err "missing.bin: No such file or directory"
mkdir folder
run 4 "${sim[@]}" -t 2764 verify folder
expect_err "folder"
run 4 checksum missing.bin
head -c 65537 /dev/zero >toolarge.bin
run 4 checksum toolarge.bin
expect_err "toolarge.bin: larger than 64K"
run 4 "${sim[@]}" -t 2764 read no-such-folder/out.bin
expect_err "no-such-folder/out.bin"
# A file's name says its format: an HTML page saved as rom.hex is refused
# with its line (and the chip is untouched), a raw ROM whose first byte is
# ':' or that starts with "S1" is raw. Only a name that says nothing is
# sniffed, and its refusal names --format raw.
printf '<!DOCTYPE html>\n<html><body>404 Not Found</body></html>\n' >rom.hex
rm -f chip.bin
run 4 "${sim[@]}" --sim-image chip.bin -t 2764 write rom.hex
expect_err "rom.hex: line 1: "
[ -e chip.bin ] && fail "$last: the board was opened for a file that does not parse"
printf '; built by xa\n:00000001FF\n' >xa.hex
run 4 checksum xa.hex
expect_err "xa.hex: line 1: "
grep -qF -- "--format raw" err.txt && fail "$last: a file named as HEX is offered --format raw"
for start in ':' 'S1'; do
    printf '%s\x00\x10\xc9' "$start" >z80.bin
    run 0 "${sim[@]}" --sim-image chip.bin -t 2764 write z80.bin
    same <(bytes chip.bin 0 "$(stat -c %s z80.bin)") z80.bin
    rm chip.bin
done
printf ':0400\n' >noext
run 4 checksum noext
expect_err "noext: line 1: "
expect_err "(the name does not say what the file is: give --format raw to take its bytes as they are)"
run 0 checksum noext --format raw

printf ':10000000ZZ\n' >bad.hex
run 4 "${sim[@]}" -t 2764 write bad.hex
expect_err "bad.hex: line 1:"

# A read past the file-size limit, raw or HEX: the save fails and says so;
# no file, and no temporary file is left in the folder. The limit is set
# for the program alone, in a subshell of its own.
for name in limited.bin limited.hex; do
    last="tarvello-cli read $name under ulimit -f 4"
    (ulimit -f 4 && exec "$cli" "${sim[@]}" -t 2764 read "$name") >out.txt 2>err.txt
    code=$?
    [ "$code" = 4 ] || fail "$last: exit status $code, expected 4 ($(cat err.txt))"
    expect_err "read: $name: File too large"
    [ -e "$name" ] && fail "$last made $name"
    ls -A | grep -q '^\.tarvello-' && fail "$last left $(ls -A | grep '^\.tarvello-')"
done

# read never replaces a file without --force, and with it does so whole.
echo "keep me" >existing.bin
cp existing.bin kept.bin
run 4 "${sim[@]}" -t 2764 read existing.bin
expect_err "existing.bin exists; give --force"
same existing.bin kept.bin
ln -s kept.bin link.bin
run 4 "${sim[@]}" -t 2764 read link.bin
same existing.bin kept.bin
run 0 "${sim[@]}" -t 2764 read existing.bin --force
same existing.bin <(erased 8192)

# File errors are found before the board is touched.
run 4 --port "$work/no-such-port" -t 2764 write missing.bin

finish_tests
