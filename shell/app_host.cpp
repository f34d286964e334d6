// The application object's side of the dialogs' host interfaces: each call
// is what the dialog did to the program state or the main window before
// the interfaces stood between them.

#include "shell/app_host.h"

#include "editor/image_view.h"
#include "editor/string_grid.h"
#include "operations/dialog_checks.h"
#include "operations/progress_window.h"
#include "shell/main_window.h"
#include "shell/tarvello_app.h"
#include "widgets/latin1_text.h"
#include "widgets/ui_style.h"

#include <QLabel>

namespace tarvello {

QWidget* AppHost::main_window() {
    return app_.main_window.get();
}

Programmer& AppHost::programmer() {
    return app_.programmer;
}

ChipSession& AppHost::chip_session() {
    return app_.session;
}

ImageBuffer& AppHost::image() {
    return app_.image;
}

bool AppHost::busy() const {
    return app_.busy();
}

bool AppHost::compare_mode() const {
    return app_.compare_mode;
}

void AppHost::set_focus_return(FocusField field) {
    app_.focus_return = field;
}

void AppHost::show_message(const QString& caption, const QString& text, FocusField field) {
    app_.show_message(caption, text, field);
}

bool AppHost::verified_reads() const {
    return app_.settings.verified_reads();
}

void AppHost::set_verified_reads(bool on) {
    app_.settings.set_verified_reads(on);
}

void AppHost::chip_type_chosen(ChipType type) {
    app_.main_window->chip_type_label->setText(latin1_text(chip_name(type)));
    app_.programmer.chip_type = type;
    app_.settings.set_chip_type(type);
}

void AppHost::show_image_checksums() {
    app_.main_window->show_image_checksums();
}

void AppHost::show_read_image(std::int32_t count, const QString& origin) {
    // data_size = count, data_loaded and data_saved are set by the buffer:
    // a freshly read image counts as saved.
    MainWindow& window = *app_.main_window;
    app_.image_model.image_replaced();
    window.show_clean_status(QStringLiteral("Data loaded"), colour_green);
    window.enable_after_image(true);
    window.data_size_label->setText(QString::number(count));
    window.show_image_origin(origin);
    // The image is the chip's now, no file's.
    window.show_image_file({});
}

void AppHost::show_first_page() {
    app_.main_window->show_rows_from(0);
}

ProgressWindow& AppHost::progress_window() {
    return *app_.progress_window;
}

void AppHost::operation_started() {
    app_.operation_running = true;
}

void AppHost::operation_ended() {
    app_.end_operation();
}

void AppHost::show_board_answer(bool answers) {
    app_.main_window->show_board_answer(answers);
}

std::optional<QString> AppHost::address_refusal(std::int32_t address) const {
    if (const auto refusal = check_find_address(address, app_.image.data_size)) {
        return QString::fromStdString(refusal->text);
    }
    return std::nullopt;
}

void AppHost::show_find_message(const QString& caption, const QString& text) {
    app_.show_message(caption, text, FocusField::find_address);
}

void AppHost::show_found_address(std::int32_t address) {
    // The address's row goes to the top of the view (as far as the end of
    // the image lets it), its byte under the cursor.
    app_.main_window->show_rows_from(address / ImageView::row_bytes, address);
}

void AppHost::return_keyboard_to_hex_grid() {
    app_.main_window->return_keyboard_to(app_.main_window->hex_grid);
}

} // namespace tarvello
