#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvello {

// The EPROM types the board can address. The values are the chip size in
// blocks of 8192 bytes: the socket lines A13, A14 and A15 that a type uses
// follow from it.
enum class ChipType : std::int32_t {
    eprom_2764 = 1,
    eprom_27128 = 2,
    eprom_27256 = 4,
    eprom_27512 = 8,
};

inline constexpr std::array<ChipType, 4> all_chip_types{
    ChipType::eprom_2764, ChipType::eprom_27128, ChipType::eprom_27256, ChipType::eprom_27512};

// Number of bytes the chip holds.
constexpr std::int32_t chip_size(ChipType type) {
    return static_cast<std::int32_t>(type) * 8192;
}

// The type's name as printed on the chip and shown in the window: "27256".
constexpr std::string_view chip_name(ChipType type) {
    switch (type) {
    case ChipType::eprom_2764:
        return "2764";
    case ChipType::eprom_27128:
        return "27128";
    case ChipType::eprom_27256:
        return "27256";
    case ChipType::eprom_27512:
        return "27512";
    }
    return "?";
}

// The type with that name, or nothing for a name that is not one of the four.
constexpr std::optional<ChipType> chip_type_from_name(std::string_view name) {
    for (const ChipType type : all_chip_types) {
        if (chip_name(type) == name) {
            return type;
        }
    }
    return std::nullopt;
}

} // namespace tarvello
