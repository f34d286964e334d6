#pragma once

#include "editor/find_host.h"
#include "operations/operation_host.h"

namespace tarvello {

class TarvelloApp;

// What the dialogs of operations/ and editor/ may ask of the program: the
// application object and its main window, behind the two interfaces those
// folders declare, so they never include the shell's headers.
class AppHost final : public OperationHost, public FindHost {
public:
    explicit AppHost(TarvelloApp& app) : app_(app) {}

    QWidget* main_window() override;

    // --- OperationHost -----------------------------------------------------
    Programmer& programmer() override;
    ChipSession& chip_session() override;
    ImageBuffer& image() override;
    bool busy() const override;
    bool compare_mode() const override;
    void set_focus_return(FocusField field) override;
    void show_message(const QString& caption, const QString& text, FocusField field) override;
    bool verified_reads() const override;
    void set_verified_reads(bool on) override;
    void chip_type_chosen(ChipType type) override;
    void show_image_checksums() override;
    void show_read_image(std::int32_t count, const QString& origin) override;
    void show_first_page() override;
    ProgressWindow& progress_window() override;
    void operation_started() override;
    void operation_ended() override;
    void show_board_answer(bool answers) override;

    // --- FindHost ----------------------------------------------------------
    std::optional<QString> address_refusal(std::int32_t address) const override;
    void show_find_message(const QString& caption, const QString& text) override;
    void show_found_address(std::int32_t address) override;
    void return_keyboard_to_hex_grid() override;

private:
    TarvelloApp& app_;
};

} // namespace tarvello
