#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvello {

// The EPROM types the board can address. A type is a row of the chip table
// below; everything that varies by type (size, what the socket's pins 27
// and 1 are on it, where the programming voltage goes, the pulse) is read
// from its row, never from a switch on the type. The values are the chip
// size in blocks of 8192 bytes, as the type was counted before it had a
// table; nothing depends on them but old tests.
enum class ChipType : std::int32_t {
    eprom_2764 = 1,
    eprom_27128 = 2,
    eprom_27256 = 4,
    eprom_27512 = 8,
};

// What a chip makes of one of the board's two type-dependent socket lines:
// the "A14 line" on pin 27 and the "A15 line" on pin 1.
enum class LineRole : std::uint8_t {
    address,    // an address input: A14 on pin 27, A15 on pin 1
    program,    // /PGM (pin 27 of the 2764 and 27128): held high, low only for a pulse
    vpp_supply, // Vpp (pin 1 up to the 27256): a logic level high while reading,
                // the programming voltage during a pulse
};

// The pin the board puts the programming voltage on.
enum class VppPin : std::uint8_t {
    pin1,  // the chip's own Vpp pin
    pin22, // the 27512's combined /OE-Vpp pin
};

// One row of the chip table: everything the protocol, the simulated socket
// and the front ends ask of a chip type.
struct ChipSpec {
    ChipType type;
    // As printed on the chip and shown everywhere: "27256".
    std::string_view name;
    // Bytes the chip holds; its address lines are log2(size).
    std::int32_t size;
    LineRole a14_line; // pin 27
    LineRole a15_line; // pin 1
    VppPin vpp;
    // The board's pulse storage (bidirectional latch 6, unidirectional
    // register 3 without its idle bit) during a pulse: bit 0 Vpp on pin 1,
    // bit 1 Vpp on pin 22, bit 2 the pulse request.
    std::uint8_t pulse_code;
    // The levels the bidirectional reset gives latch 5 (bit 0 the A14 line,
    // bit 1 the A15 line) before the first address is set.
    std::uint8_t reset_lines;
};

// The chip table, smallest chip first: the order of the type dialog's
// buttons and of every list of names.
inline constexpr std::array<ChipSpec, 4> chip_table{{
    {ChipType::eprom_2764, "2764", 8192, LineRole::program, LineRole::vpp_supply, VppPin::pin1,
     0x05, 0x03},
    {ChipType::eprom_27128, "27128", 16384, LineRole::program, LineRole::vpp_supply, VppPin::pin1,
     0x05, 0x03},
    {ChipType::eprom_27256, "27256", 32768, LineRole::address, LineRole::vpp_supply, VppPin::pin1,
     0x05, 0x01},
    {ChipType::eprom_27512, "27512", 65536, LineRole::address, LineRole::address, VppPin::pin22,
     0x06, 0x00},
}};

// Every type, in table order.
inline constexpr std::array<ChipType, chip_table.size()> all_chip_types = [] {
    std::array<ChipType, chip_table.size()> types{};
    for (std::size_t i = 0; i < chip_table.size(); ++i) {
        types[i] = chip_table[i].type;
    }
    return types;
}();

// The type's row. A value that is no type (a stray cast) gets the first
// row, the smallest chip, so that nothing reaches past its end.
constexpr const ChipSpec& chip_spec(ChipType type) {
    for (const ChipSpec& row : chip_table) {
        if (row.type == type) {
            return row;
        }
    }
    return chip_table.front();
}

// Number of bytes the chip holds.
constexpr std::int32_t chip_size(ChipType type) {
    return chip_spec(type).size;
}

// The type's name as printed on the chip and shown in the window: "27256".
constexpr std::string_view chip_name(ChipType type) {
    return chip_spec(type).name;
}

// A name people write for a chip of a row: the row's own name, the NMOS
// "A" parts and the CMOS 27C parts. They all have the row's size and
// pinout, so the board reads, empty-tests and compares them alike; what can
// differ is how they program. The board makes the programming voltage and
// times the pulse itself (its Vpp is set on the board, not by the program),
// so a write is only as right as that setting, and the program cannot see
// it: a name that programs unlike its row's chip is refused for writing
// rather than pulsed with a setting meant for another chip.
struct ChipName {
    std::string_view name;
    ChipType type;
    // How its data sheets program it: "at 21 V", "at 12.5 V".
    std::string_view programs;
    // Programs as the row's own chip does (the same Vpp and pulse), so a
    // board set for the row writes it. False: read, empty test and compare
    // only.
    bool writes_as_row;
};

// Every name, each row's own first, in table order. The 2764 and 27128 are
// 21 V parts and their A versions 12.5 V ones: a 12.5 V chip on a board set
// to 21 V is destroyed. The 27256 and 27512 (and their A versions) program
// at 12.5 V. The CMOS parts ask for 12.5 V, 12.75 V or 13 V with pulses
// from 100 us to 1 ms, depending on who made them.
inline constexpr std::array<ChipName, 12> chip_names{{
    {"2764", ChipType::eprom_2764, "at 21 V", true},
    {"2764A", ChipType::eprom_2764, "at 12.5 V", false},
    {"27C64", ChipType::eprom_2764, "at 12.5 V to 13 V by maker", false},
    {"27128", ChipType::eprom_27128, "at 21 V", true},
    {"27128A", ChipType::eprom_27128, "at 12.5 V", false},
    {"27C128", ChipType::eprom_27128, "at 12.5 V to 13 V by maker", false},
    {"27256", ChipType::eprom_27256, "at 12.5 V", true},
    {"27256A", ChipType::eprom_27256, "at 12.5 V", true},
    {"27C256", ChipType::eprom_27256, "at 12.5 V to 13 V by maker", false},
    {"27512", ChipType::eprom_27512, "at 12.5 V", true},
    {"27512A", ChipType::eprom_27512, "at 12.5 V", true},
    {"27C512", ChipType::eprom_27512, "at 12.5 V to 13 V by maker", false},
}};

// The entry of a name, in any case ("27c256" is the 27C256), or nothing
// for a name no chip has.
constexpr const ChipName* find_chip_name(std::string_view name) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    for (const ChipName& entry : chip_names) {
        bool same = entry.name.size() == name.size();
        for (std::size_t i = 0; same && i < name.size(); ++i) {
            same = upper(name[i]) == entry.name[i];
        }
        if (same) {
            return &entry;
        }
    }
    return nullptr;
}

// The entry of the row's own name.
constexpr const ChipName& main_chip_name(ChipType type) {
    for (const ChipName& entry : chip_names) {
        if (entry.type == type) {
            return entry;
        }
    }
    return chip_names.front();
}

// Each row's own name is its first entry, and one that writes.
static_assert([] {
    for (const auto& row : chip_table) {
        if (main_chip_name(row.type).name != row.name || !main_chip_name(row.type).writes_as_row) {
            return false;
        }
    }
    return true;
}());

// The type a name (any of chip_names, in any case) stands for, or nothing.
constexpr std::optional<ChipType> chip_type_from_name(std::string_view name) {
    if (const ChipName* entry = find_chip_name(name)) {
        return entry->type;
    }
    return std::nullopt;
}

// The names as a list in words, for help texts and refusals:
// chip_names_text("or") is "2764, 27128, 27256 or 27512".
std::string chip_names_text(std::string_view last_joint);

// The other names in the same form: "2764A, 27C64, ... or 27C512".
std::string other_chip_names_text(std::string_view last_joint);

// A refusal of a name that is none: "'27C010' is not 2764, 27128, 27256 or
// 27512 (also named 2764A, ... or 27C512)".
std::string unknown_chip_text(std::string_view name);

} // namespace tarvello
