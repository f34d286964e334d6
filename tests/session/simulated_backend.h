#pragma once

// What the backend tests share: a folder of the test's own, a file's bytes,
// the options of a simulated run, and a programmer started over an opened
// port as the program starts one.

#include "operations/port_setup.h"
#include "protocol/programmer.h"
#include "tests/temp_folder.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace tarvello::backend_test {

struct TempDir {
    testing::TempFolder folder{"tarvello-backends"};
    std::filesystem::path path = folder.path();
};

// The simulated board with `chip` in its socket.
inline BackendOptions simulated(ChipType chip = ChipType::eprom_27512,
                                bool unidirectional = false) {
    BackendOptions o;
    o.kind = BackendOptions::Kind::simulated;
    o.sim_chip = chip;
    o.sim_unidirectional = unidirectional;
    return o;
}

// Detection, the chip type selected, and the reset.
inline Programmer started(Port& port, ChipType chip) {
    Programmer p(port);
    p.board_mode = p.detect_hardware();
    p.chip_type = chip;
    p.reset_programmer();
    return p;
}

} // namespace tarvello::backend_test
