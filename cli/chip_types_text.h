#pragma once

#include <string>

namespace tarvello {

// What `tarvello-cli types` prints: each row of the chip table with its size
// and where its programming voltage goes, its other names under it, and
// which of them are only read, tested and compared.
std::string chip_types_text();

} // namespace tarvello
