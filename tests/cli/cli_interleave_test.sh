# One chip of a 16- or 32-bit pair: --interleave N:K on write, verify and
# read --into, with srec_cat -split as the independent oracle of which
# bytes are the chip's.
#
#   cli_interleave_test.sh PROGRAM
cli=$1
. "$(dirname "$0")/cli_lib.sh"

# The 16-bit (and 32-bit) image of a pair of 27256 (four 27128).
srec_cat -generate 0 0x10000 -repeat-string "a 68000 ROM, even and odd bytes" -o wide.bin -binary

# Each chip of the pair, and of a quad, holds what srec_cat's split gives.
for case in "27256 2 0" "27256 2 1" "27128 4 0" "27128 4 1" "27128 4 2" "27128 4 3"; do
    read -r chip ways lane <<<"$case"
    srec_cat wide.bin -binary -split "$ways" "$lane" 1 -o "lane$ways$lane.bin" -binary
    rm -f "chip$ways$lane.bin"
    sim=(--simulate --sim-chip "$chip" --sim-image "chip$ways$lane.bin" -t "$chip")
    run 0 "${sim[@]}" write --interleave "$ways:$lane" wide.bin
    expect_out "of wide.bin (byte $lane of every $ways) into $chip at 0x0000, verified"
    expect_out "CRC-32 $(crc32_of "lane$ways$lane.bin")"
    same "chip$ways$lane.bin" "lane$ways$lane.bin"
    run 0 "${sim[@]}" verify --interleave "$ways:$lane" wide.bin
done
# The even chip is not the odd one.
run 1 --simulate --sim-image chip21.bin -t 27256 verify --interleave 2:0 wide.bin

# Two reads build the 16-bit image: into an empty file, which grows, and
# into one that holds the other chip's bytes, which stay.
touch built.bin
notes=1 run 0 --simulate --sim-image chip20.bin -t 27256 read --interleave 2:0 --into built.bin
expect_err "note: built.bin grows from 0 to 65536 bytes; what no chip gave is 0xFF"
expect_out "read 32768 bytes from 27256 into built.bin (byte 0 of every 2)"
srec_cat lane20.bin -binary -unsplit 2 0 1 -fill 0xFF 0 0x10000 -o expected.bin -binary
same built.bin expected.bin
run 0 --simulate --sim-image chip21.bin -t 27256 read --interleave 2:1 --into built.bin
same built.bin wide.bin
# The quad's four chips, one after the other, into a HEX file, which stays one.
srec_cat -generate 0 1 -constant 0xFF -o built.hex -intel
for lane in 0 1 2 3; do
    notes=1 run 0 --simulate --sim-image "chip4$lane.bin" -t 27128 read --interleave 4:$lane \
        --into built.hex
done
srec_cat built.hex -intel -o from_hex.bin -binary
same from_hex.bin wide.bin

# A part of the chip goes to its place: chip addresses 0x100-0x10F are the
# lane's bytes 0x100-0x10F, image offsets 0x201, 0x203, ...
cp wide.bin part.bin
run 0 --simulate --sim-chip 27256 -t 27256 read --interleave 2:1 --start 0x100 --count 16 --into part.bin
same <(bytes part.bin 0 512) <(bytes wide.bin 0 512)
same <(bytes part.bin 544 64992) <(bytes wide.bin 544 64992)
same <(srec_cat part.bin -binary -crop 0x200 0x220 -offset -0x200 -split 2 1 1 -o - -binary) \
    <(erased 16)
same <(srec_cat part.bin -binary -crop 0x200 0x220 -offset -0x200 -split 2 0 1 -o - -binary) \
    <(srec_cat wide.bin -binary -crop 0x200 0x220 -offset -0x200 -split 2 0 1 -o - -binary)

# The range and the data checks are the lane's: 32768 bytes of it fit a
# 27256 and not a 2764, and a HEX file whose data lies in the even bytes
# only leaves the odd chip nothing to write.
run 2 --simulate -t 2764 write --interleave 2:0 wide.bin
expect_err "wide.bin (byte 0 of every 2): 32768 bytes from --offset 0, but a 2764 holds 8192"
srec_cat -generate 0 0x4000 -repeat-string "even only " -o even_only.bin -binary
srec_cat even_only.bin -binary -unsplit 2 0 1 -o even_only.hex -intel
run 2 --simulate -t 2764 write --interleave 2:1 --count 16 even_only.hex
expect_err "of even_only.hex (byte 1 of every 2) holds no data"
run 0 --simulate -t 27256 write --interleave 2:0 even_only.hex

# A pair of 2764 linked at the top of a 64K bus: the odd chip's data is the
# lane's 0x6000-0x7FFF, the 2764-sized window proposed as --offset.
srec_cat wide.bin -binary -crop 0xC000 0x10000 -o top.hex -intel
srec_cat top.hex -intel -split 2 1 1 -offset -0x6000 -o top_odd.bin -binary
notes=1 run 0 --simulate --sim-chip 2764 --sim-image top.bin -t 2764 write --interleave 2:1 top.hex
expect_err "data at 0x6000-0x7FFF: writing 0x6000-0x7FFF of top.hex (byte 1 of every 2) to 0x0000-0x1FFF"
same top.bin top_odd.bin

# What the pair cannot be: wider than an image, and a file that is not there.
run 2 --simulate -t 27512 read --interleave 2:1 --into built.bin
expect_err "reach offset 0x1FFFF, past the 64K an image holds"
same built.bin wide.bin
run 4 --simulate -t 27256 read --interleave 2:1 --into missing.bin
expect_err "missing.bin does not exist"
[ -e missing.bin ] && fail "read --into made missing.bin"

finish_tests
