#pragma once

#include "ports/port.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace tarvello::test {

// A port that logs every access in the trace format ("W D 07", "R S 40") and
// answers reads from scripts: queued answers first, then the fallback.
class RecordingPort : public Port {
public:
    std::vector<std::string> log;

    std::deque<std::uint8_t> status_answers;
    std::deque<std::uint8_t> data_answers;
    std::deque<std::uint8_t> control_answers;
    std::function<std::uint8_t()> status_fallback = [] { return std::uint8_t{0x40}; };
    std::function<std::uint8_t()> data_fallback = [] { return std::uint8_t{0xFF}; };
    std::function<std::uint8_t()> control_fallback = [] { return std::uint8_t{0x04}; };

    void write_data(std::uint8_t value) override { record('W', 'D', value); }
    void write_control(std::uint8_t value) override { record('W', 'C', value); }
    std::uint8_t read_data() override { return answer('D', data_answers, data_fallback); }
    std::uint8_t read_status() override { return answer('S', status_answers, status_fallback); }
    std::uint8_t read_control() override { return answer('C', control_answers, control_fallback); }

    // Accesses of one kind ("R S", "W D", ...).
    std::size_t count(const std::string& prefix) const {
        std::size_t n = 0;
        for (const auto& line : log) {
            n += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        }
        return n;
    }

    static std::string line(char op, char reg, std::uint8_t value) {
        static constexpr char hex[] = "0123456789ABCDEF";
        return {op, ' ', reg, ' ', hex[value >> 4], hex[value & 0x0F]};
    }

private:
    void record(char op, char reg, std::uint8_t value) { log.push_back(line(op, reg, value)); }
    std::uint8_t answer(char reg, std::deque<std::uint8_t>& queue,
                        const std::function<std::uint8_t()>& fallback) {
        std::uint8_t v = 0;
        if (!queue.empty()) {
            v = queue.front();
            queue.pop_front();
        } else {
            v = fallback();
        }
        record('R', reg, v);
        return v;
    }
};

// "D 07, C 0C, R S 40, D 04" -> {"W D 07", "W C 0C", "R S 40", "W D 04"}:
// writes in the notation of the board's byte tables, reads written out as in
// the trace with the value the port answers.
inline std::vector<std::string> accesses(const std::string& table) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < table.size()) {
        while (pos < table.size() && (table[pos] == ' ' || table[pos] == ',')) {
            ++pos;
        }
        if (pos + 4 > table.size()) {
            break;
        }
        if (table.compare(pos, 2, "R ") == 0) {
            out.push_back(table.substr(pos, 6));
            pos += 6;
        } else {
            out.push_back("W " + table.substr(pos, 4));
            pos += 4;
        }
    }
    return out;
}

// What the board's own logic makes of a log, as far as the tests need it:
// bidirectional latch loads (line 3 rising loads the latch selected when it
// last fell) and unidirectional register operations (command taken when the
// strobe falls, value when it rises).
struct LatchLoad {
    int latch;
    int value;
    bool operator==(const LatchLoad&) const = default;
};

inline std::vector<LatchLoad> latch_loads(const std::vector<std::string>& log) {
    std::vector<LatchLoad> out;
    int level = 0x0B; // control 0x00
    int selected = 0;
    for (const auto& l : log) {
        if (l.compare(0, 3, "W C") != 0) {
            continue;
        }
        const int byte = std::stoi(l.substr(4), nullptr, 16);
        const int next = (byte & 0x0F) ^ 0x0B;
        const bool was_high = (level & 8) != 0;
        const bool now_high = (next & 8) != 0;
        if (was_high && !now_high) {
            selected = next & 7;
        } else if (!was_high && now_high) {
            out.push_back({selected, next & 7});
        }
        level = next;
    }
    return out;
}

inline std::vector<int> loads_of_latch(const std::vector<std::string>& log, int latch) {
    std::vector<int> out;
    for (const auto& load : latch_loads(log)) {
        if (load.latch == latch) {
            out.push_back(load.value);
        }
    }
    return out;
}

struct RegisterOp {
    int reg;
    int op; // 0 read, 1 load, 2 set bits, 3 clear bits
    int value;
    bool operator==(const RegisterOp&) const = default;
};

inline std::vector<RegisterOp> register_ops(const std::vector<std::string>& log) {
    std::vector<RegisterOp> out;
    int level = 0;
    int data = 0x07;
    int command = 0;
    for (const auto& l : log) {
        if (l[0] != 'W') {
            continue;
        }
        const int byte = std::stoi(l.substr(4), nullptr, 16);
        if (l[2] == 'C') {
            level = (byte & 0x0F) ^ 0x0B;
            continue;
        }
        const bool strobe_fell = (data & 1) != 0 && (byte & 1) == 0;
        const bool strobe_rose = (data & 1) == 0 && (byte & 1) != 0;
        const int group = (byte & 0x02) == 0 ? 0 : ((byte & 0x04) == 0 ? 4 : -1);
        if (strobe_fell && group >= 0) {
            command = level;
        } else if (strobe_rose && group >= 0 && (command >> 2) != 0) {
            out.push_back({group + (command & 3), command >> 2, level});
        }
        data = byte;
    }
    return out;
}

} // namespace tarvello::test
