#pragma once

#include "shell/tarvello_app.h"
#include "simulator/simulated_board.h"
#include "tests/ui_common/app_rig.h"
#include "tests/ui_common/ui_helpers.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class QLineEdit;

namespace tarvello::testing {

// The simulated board behind a port that can be made to fail the way a
// ppdev port does: from a given access on, error() holds a reason.
class FaultyPort final : public Port {
public:
    explicit FaultyPort(ChipType chip) : board(BoardMode::bidirectional, chip) {}

    void write_data(std::uint8_t value) override {
        count();
        board.write_data(value);
    }
    void write_control(std::uint8_t value) override {
        count();
        board.write_control(value);
    }
    std::uint8_t read_data() override {
        count();
        return board.read_data();
    }
    std::uint8_t read_status() override {
        count();
        return board.read_status();
    }
    std::uint8_t read_control() override {
        count();
        return board.read_control();
    }
    std::string error() const override { return error_; }
    void clear_error() override { error_.clear(); }

    // One access `accesses` from now fails; the port keeps its reason until
    // the next command clears it.
    void fail_after(std::uint64_t accesses) { fail_at_ = accesses_ + accesses; }

    SimulatedBoard board;

private:
    void count() {
        if (++accesses_ >= fail_at_ && error_.empty()) {
            error_ = "ioctl PPRDATA: Input/output error";
            fail_at_ = UINT64_MAX;
        }
    }
    std::uint64_t accesses_ = 0;
    std::uint64_t fail_at_ = UINT64_MAX;
    std::string error_;
};

// Watches the progress window and the message dialog while an operation
// runs: the texts the address label is painted with, and what the screen looked like at
// the moment a message came up.
class OperationWatch : public QObject {
public:
    explicit OperationWatch(TarvelloApp& app);

    // Distinct successive texts the address label was painted with during operations.
    QStringList address_paints;
    // Paints of the fixed "Current address:" caption beside it.
    int caption_paints = 0;
    // Whether an operation was running at each paint of the address label, and whether
    // the hourglass was off at a report.
    bool painted_outside_operation = false;
    bool cursor_idle_at_paint = false;
    // The hourglass at the first paint, which comes with the window's own.
    bool hourglass_at_first_paint = false;

    // At every show of the message dialog.
    int messages = 0;
    bool progress_visible_at_message = false;
    bool cursor_busy_at_message = false;
    bool running_at_message = false;

    // Runs at each paint of the address label, inside the chip loop.
    std::function<void()> at_report;

    // The addresses reported, as numbers (the texts after the first paint
    // of an operation, which shows the text left from before).
    std::vector<std::int32_t> reported() const;
    void clear();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TarvelloApp& app_;
};

// A fresh program on a simulated bidirectional board, past its splash, with
// the type of the chip in the socket chosen.
class UiRig : public AppRig {
public:
    // With `trace`, every port access is traced to that file as --trace does.
    explicit UiRig(ChipType chip = ChipType::eprom_27512, bool allocation_fails = false,
                   const std::string& trace = {});
    // Started from these program arguments (the board options of a
    // simulated board), as the program opens its port.
    UiRig(const QStringList& arguments, ChipType chip);
    ~UiRig();

    FaultyPort* port = nullptr;
    SimulatedBoard* board = nullptr;
    std::unique_ptr<OperationWatch> watch;

    // Chooses the chip type through the type dialog.
    void choose_type(ChipType chip_type);
    // Puts bytes into the image as a file load would.
    void load_image(const std::vector<std::uint8_t>& bytes);

    // Read dialog: opens it, fills in the fields and presses OK.
    void read(const QString& start, const QString& count);
    // Write/compare dialog: opens it in the mode, fills in, presses OK.
    void write_or_compare(bool compare, const QString& chip_start, const QString& count,
                          const QString& data_start);

private:
    void begin(TarvelloApp::Setup setup, ChipType chip);
};

// What every chip operation owes the user when it has ended, whatever its
// outcome: one message, shown after the progress window went and the
// hourglass was off; reports only while the loop ran, under the hourglass;
// no dialog left open and the main window usable.
void expect_clean_ending(const UiRig& rig);

} // namespace tarvello::testing
