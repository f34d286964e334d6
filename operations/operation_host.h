#pragma once

#include "operations/focus_field.h"
#include "protocol/chip_table.h"

#include <QString>

#include <cstdint>

class QWidget;

namespace tarvello {

class ChipSession;
class ImageBuffer;
class Programmer;
class ProgressWindow;

// What the chip dialogs and the progress window need of the program around
// them: its state (the image, the programmer, the message dialog) and the
// main window's displays. The shell gives it; nothing in this folder knows
// the shell's classes.
class OperationHost {
public:
    // The main window: the dialogs stay above it and disable it while shown.
    virtual QWidget* main_window() = 0;
    virtual Programmer& programmer() = 0;
    // The opened port, the programmer and the detection the chip commands
    // run through.
    virtual ChipSession& chip_session() = 0;
    virtual ImageBuffer& image() = 0;
    // True while a chip loop runs: a command handler then does nothing.
    virtual bool busy() const = 0;
    // True when the write dialog is opened by Compare.
    virtual bool compare_mode() const = 0;
    // The field the next message hands the keyboard back to when closed.
    virtual void set_focus_return(FocusField field) = 0;
    // Shows the message dialog anew; returns at once.
    virtual void show_message(const QString& caption, const QString& text,
                              FocusField field = FocusField::none) = 0;

    // Whether a read goes over its range twice and compares (the read
    // dialog's "Verify (read twice)"), remembered from run to run.
    virtual bool verified_reads() const = 0;
    virtual void set_verified_reads(bool on) = 0;

    // The type dialog took `type`: shown, used and remembered.
    virtual void chip_type_chosen(ChipType type) = 0;
    // The checksums of the image and of the part that fits the chip.
    virtual void show_image_checksums() = 0;
    // A read of `count` bytes replaced the image; `origin` says from where.
    virtual void show_read_image(std::int32_t count, const QString& origin) = 0;
    // Turns the grids to the image's first page.
    virtual void show_first_page() = 0;

    virtual ProgressWindow& progress_window() = 0;
    // Marks a chip loop as running, and its end (see OperationScope).
    virtual void operation_started() = 0;
    virtual void operation_ended() = 0;
    // Whether the board answered its echo check ("NO HARDWARE!" when not).
    virtual void show_board_answer(bool answers) = 0;

protected:
    ~OperationHost() = default;
};

// Marks a chip loop as running for its lifetime. The loops let the windows
// repaint but hold back the user's clicks and keys; when the loop ends,
// those are thrown away rather than delivered late to whatever is under the
// mouse by then (a second click on OK must not start a second write).
class OperationScope {
public:
    explicit OperationScope(OperationHost& host) : host_(host) { host_.operation_started(); }
    ~OperationScope() { host_.operation_ended(); }
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

private:
    OperationHost& host_;
};

} // namespace tarvello
