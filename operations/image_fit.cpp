#include "operations/image_fit.h"

namespace tarvello {

std::string image_fit_note(std::int32_t image_size, ChipType chip, std::int32_t count) {
    const std::int32_t holds = chip_size(chip);
    const std::string name(chip_name(chip));
    if (image_size > holds) {
        return "The image is " + std::to_string(image_size) + " bytes; a " + name + " holds " +
               std::to_string(holds) + ".";
    }
    if (image_size < holds) {
        // Bytes of an EPROM can only be programmed from 1 to 0, so what is
        // not written keeps whatever the chip held: erased or old data.
        return std::to_string(count) + (count == 1 ? " byte" : " bytes") +
               " will be written; the rest of the " + name + " is left as it is.";
    }
    return "The image is " + std::to_string(image_size) + " bytes, as much as a " + name +
           " holds.";
}

} // namespace tarvello
