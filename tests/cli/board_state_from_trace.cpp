// Replays a --trace file into a fresh simulated board and prints the state
// the board is left in, so a test can see whether a run ended with the board
// idle: "latches 4=3 5=3 6=0 7=8 address 0000" (bidirectional) or
// "registers 0=F 1=F 2=F 3=8 4=0 5=0 6=0 7=0" (unidirectional).
//
//   board_state_from_trace uni|bi TRACE
#include "simulator/simulated_board.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    using tarvello::BoardMode;
    if (argc != 3) {
        std::cerr << "usage: board_state_from_trace uni|bi TRACE\n";
        return 2;
    }
    const bool uni = std::string(argv[1]) == "uni";
    tarvello::SimulatedBoard board(uni ? BoardMode::unidirectional : BoardMode::bidirectional);
    std::ifstream in(argv[2]);
    if (!in) {
        std::cerr << argv[2] << ": cannot open\n";
        return 2;
    }
    std::string line;
    while (std::getline(in, line)) {
        unsigned value = 0;
        char op = 0;
        char reg = 0;
        // A program killed with -9 may leave its last line cut short (the
        // kernel stops a write at a page); the guard's reset follows on a
        // line of its own. The stump names no access to replay.
        if (line.size() < 6) {
            continue;
        }
        if (std::sscanf(line.c_str(), "%c %c %x", &op, &reg, &value) != 3) {
            std::cerr << "bad trace line: " << line << '\n';
            return 2;
        }
        const auto byte = static_cast<std::uint8_t>(value);
        if (op == 'W' && reg == 'D') {
            board.write_data(byte);
        } else if (op == 'W' && reg == 'C') {
            board.write_control(byte);
        } else if (op == 'R' && reg == 'D') {
            board.read_data();
        } else if (op == 'R' && reg == 'S') {
            board.read_status();
        } else if (op == 'R' && reg == 'C') {
            board.read_control();
        }
    }
    char text[96];
    if (uni) {
        std::snprintf(text, sizeof text, "registers 0=%X 1=%X 2=%X 3=%X 4=%X 5=%X 6=%X 7=%X",
                      board.register_value(0), board.register_value(1), board.register_value(2),
                      board.register_value(3), board.register_value(4), board.register_value(5),
                      board.register_value(6), board.register_value(7));
    } else {
        std::snprintf(text, sizeof text, "latches 4=%X 5=%X 6=%X 7=%X address %04X",
                      board.latch_value(4), board.latch_value(5), board.latch_value(6),
                      board.latch_value(7), board.board_address());
    }
    std::cout << text << '\n';
    return 0;
}
