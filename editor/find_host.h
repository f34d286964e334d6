#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class QWidget;

namespace tarvello {

// What the find dialog needs of the program around it. The shell gives it;
// nothing in this folder knows the shell's classes.
class FindHost {
public:
    // The main window: the dialog stays above it and disables it while shown.
    virtual QWidget* main_window() = 0;
    // Why the address cannot be found ("Invalid address: 0 to 8191, or
    // $0000 to $1FFF"), or nothing when it lies in the image. The host asks
    // the dialog checks the other number fields use, which this folder
    // cannot see.
    virtual std::optional<QString> address_refusal(std::int32_t address) const = 0;
    // A message that hands the keyboard back to the dialog's address field
    // when it is closed.
    virtual void show_find_message(const QString& caption, const QString& text) = 0;
    // Turns to the page of `address` and selects its byte in both grids.
    virtual void show_found_address(std::int32_t address) = 0;
    // Gives the keyboard to the hex grid, once the dialog is gone.
    virtual void return_keyboard_to_hex_grid() = 0;

protected:
    ~FindHost() = default;
};

} // namespace tarvello
