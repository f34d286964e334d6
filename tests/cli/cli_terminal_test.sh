# The progress line appears on a terminal and only there: under script(1)
# stderr is a terminal, and the line is drawn and cleared again; -q hides
# it. (Every other test runs without a terminal and checks that stderr
# stays empty on success.)
#
#   cli_terminal_test.sh PROGRAM
cli=$1
. "$(dirname "$0")/cli_lib.sh"

on_terminal() {
    script -q -e -c "$*" typescript.txt >script_output.txt 2>&1
}

on_terminal "'$cli' --simulate -t 2764 read shown.bin" || fail "read on a terminal failed"
# Both passes of the verified read, the second counting on from half way
# (with the rate after it once the first pass took a while).
grep -qaF $'read 1/2   0%  0x0000\e[K' typescript.txt ||
    fail "no progress line on the terminal: $(cat -v typescript.txt)"
grep -qaF 'read 2/2  50%  0x0000' typescript.txt ||
    fail "no progress line for the second pass: $(cat -v typescript.txt)"
grep -qaF $'\r\e[KRead 8192 bytes: verified (2 reads agree)' typescript.txt ||
    fail "the progress line was not cleared before the result: $(cat -v typescript.txt)"

on_terminal "'$cli' --simulate -q -t 2764 read quiet.bin" || fail "read -q on a terminal failed"
grep -qaF '%  0x' typescript.txt && fail "-q drew a progress line: $(cat -v typescript.txt)"
grep -qaF 'read 8192 bytes from 2764 into quiet.bin' typescript.txt ||
    fail "-q hid the result: $(cat -v typescript.txt)"

# The chip's bytes are no text for a terminal: read - refuses one, in its
# own words and before the board is opened; write - will not wait for a
# terminal's typing.
on_terminal "'$cli' --simulate -t 2764 read -"
[ $? = 2 ] || fail "read - to a terminal was not refused: $(cat -v typescript.txt)"
grep -qaxF $'standard output is a terminal: give a file\r' typescript.txt ||
    fail "read - to a terminal: $(cat -v typescript.txt)"
on_terminal "'$cli' --simulate -t 2764 write -"
[ $? = 2 ] || fail "write - from a terminal was not refused: $(cat -v typescript.txt)"
grep -qaF 'standard input is a terminal: give a file' typescript.txt ||
    fail "write - from a terminal: $(cat -v typescript.txt)"

finish_tests
