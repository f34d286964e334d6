/*
 * Carries out searches, fills, copies and pastes on the cursor or range that the image view holds.
 * Searches read the model's buffer and move the view's cursor to the match. Fills and pastes
 * become commands on the undo stack, and pushing a command is what writes its bytes. Typed or
 * pasted hex text goes through read_hex_text first, and a refusal reaches the user through note_.
 */
#include "editor/edit_tools.h"

#include "editor/byte_search.h"
#include "editor/hex_text.h"
#include "editor/image_edit_command.h"
#include "editor/image_view.h"
#include "editor/page_view.h"
#include "editor/search_dialog.h"
#include "image/image_model.h"

#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QMimeData>
#include <QUndoStack>

#include <span>
#include <utility>

namespace tarvello {

namespace {

const QString octet_stream = QStringLiteral("application/octet-stream");

std::span<const std::uint8_t> image_data(const ImageModel& model) {
    // With no byte at offset 0 the span is empty, and a search in it finds nothing.
    if (!model.holds(0)) {
        return {};
    }
    return {model.buffer().data_buffer, static_cast<std::size_t>(model.size())};
}

QString address_text(std::int32_t offset) {
    return QString::fromStdString(hex_address_form(offset));
}

} // namespace

EditTools::EditTools(ImageView& view, QUndoStack& undo_stack, QWidget* owner, Note note)
    : QObject(owner), view_(view), undo_stack_(undo_stack), owner_(owner), note_(std::move(note)) {
    search_dialog =
        new SearchDialog(owner_, [this](const std::string& pattern) { return search(pattern); });
}

EditTools::~EditTools() {
    // The dialog's callback captures this object, so the dialog must not outlive it.
    delete search_dialog;
}

void EditTools::find() {
    search_dialog->setVisible(true);
}

void EditTools::select_match(std::int32_t offset, std::int32_t count) {
    // The match selected, the cursor on its first byte: Find next goes on
    // from there.
    view_.set_cursor(offset + count - 1);
    // With offset 10 and count 3, the call above dropped any old range and put the cursor on 12.
    // Extending now fixes 12 as the anchor and moves the cursor back to 10. Going to the last byte
    // first also leaves the start of a long match in view.
    view_.set_cursor(offset, true);
}

bool EditTools::search(const std::string& pattern) {
    // The search starts on the cursor's own byte, so a match right there counts, unlike in
    // search_again, which starts one byte beyond it.
    const SearchResult result =
        find_bytes(image_data(view_.model()), pattern, view_.cursor(), SearchDirection::forward);
    if (!result.found) {
        return false;
    }
    select_match(result.offset, static_cast<std::int32_t>(pattern.size()));
    // Only a wrap is told here; a miss goes back to the caller as false.
    if (result.wrapped) {
        note_(QStringLiteral("FIND"),
              QString::fromStdString(search_note(result, SearchDirection::forward)));
    }
    return true;
}

void EditTools::search_again(bool forward) {
    const std::string& pattern = search_dialog->last_pattern();
    if (pattern.empty()) {
        // Nothing searched for yet: F3 asks what to find.
        find();
        return;
    }
    const auto image = image_data(view_.model());
    // The namespace has to be named: inside the class a plain find_next is the member function,
    // which takes no arguments.
    const SearchResult result = forward ? tarvello::find_next(image, pattern, view_.cursor())
                                        : tarvello::find_previous(image, pattern, view_.cursor());
    const SearchDirection direction =
        forward ? SearchDirection::forward : SearchDirection::backward;
    if (result.found) {
        select_match(result.offset, static_cast<std::int32_t>(pattern.size()));
    }
    // A plain match gives an empty note, so the user gets a message only for a miss or a wrap.
    const std::string note = search_note(result, direction);
    if (!note.empty()) {
        note_(QStringLiteral("FIND"), QString::fromStdString(note));
    }
}

void EditTools::find_next() {
    search_again(true);
}

void EditTools::find_previous() {
    search_again(false);
}

void EditTools::fill() {
    if (!view_.model().holds(view_.cursor())) {
        return;
    }
    // The dialog is built once and kept, so "FF" is set only the first time; the label is renewed
    // on each call because the range changes.
    if (fill_dialog == nullptr) {
        fill_dialog = new QInputDialog(owner_);
        fill_dialog->setWindowTitle(QStringLiteral("Fill"));
        fill_dialog->setInputMode(QInputDialog::TextInput);
        fill_dialog->setTextValue(QStringLiteral("FF"));
        connect(fill_dialog, &QInputDialog::textValueSelected, this, [this](const QString& text) {
            // The limit of 1 makes the reader itself refuse "FF 00" as too many bytes.
            const HexTextRead read = read_hex_text(text.toStdU16String(), 1);
            if (!read.ok() || read.bytes.size() != 1) {
                note_(QStringLiteral("FILL"),
                      read.ok() ? QStringLiteral("Give one byte in hex, such as FF")
                                : QString::fromStdString(read.error));
                return;
            }
            fill_with(static_cast<std::uint8_t>(read.bytes[0]));
        });
    }
    // Both ends belong to the range, hence the + 1: 16 to 31 is 16 bytes.
    const std::int32_t count = view_.range_last() - view_.range_first() + 1;
    fill_dialog->setLabelText(QStringLiteral("Fill %1 to %2 (%3 bytes) with the byte, in hex:")
                                  .arg(address_text(view_.range_first()),
                                       address_text(view_.range_last()), QString::number(count)));
    // open() returns at once; the answer comes later through textValueSelected.
    fill_dialog->open();
}

void EditTools::fill_with(std::uint8_t value) {
    // The range is read from the view again here, not carried over from the dialog's label.
    const std::int32_t first = view_.range_first();
    if (!view_.model().holds(first)) {
        return;
    }
    const std::int32_t count = view_.range_last() - first + 1;
    // The stack takes ownership of the command and calls its redo during the push.
    undo_stack_.push(new ImageEditCommand(
        view_.model(), first, std::vector<std::uint8_t>(static_cast<std::size_t>(count), value),
        QStringLiteral("Fill")));
}

void EditTools::copy() {
    const std::int32_t first = view_.range_first();
    const std::vector<std::uint8_t> bytes =
        view_.model().bytes(first, view_.range_last() - first + 1);
    if (bytes.empty()) {
        return;
    }
    auto* data = new QMimeData;
    // The text is for other programs' editors; paste prefers the raw form set next to it.
    data->setText(QString::fromStdString(format_hex_text(bytes)));
    data->setData(octet_stream, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                           static_cast<qsizetype>(bytes.size())));
    // The clipboard takes ownership of the data object.
    QApplication::clipboard()->setMimeData(data);
}

void EditTools::paste() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data == nullptr || !view_.model().holds(view_.cursor())) {
        return;
    }
    std::vector<std::uint8_t> bytes;
    // Raw bytes win over text, so what copy stored comes back without being parsed.
    if (data->hasFormat(octet_stream)) {
        const QByteArray raw = data->data(octet_stream);
        bytes.assign(raw.begin(), raw.end());
    } else if (data->hasText()) {
        // Text for more bytes than the buffer's capacity is refused whole, while text that merely
        // runs past the image's end is cut later, in paste_bytes.
        const HexTextRead read =
            read_hex_text(data->text().toStdU16String(), ImageBuffer::capacity);
        if (!read.ok()) {
            note_(QStringLiteral("PASTE"), QStringLiteral("The clipboard holds no hex bytes: ") +
                                               QString::fromStdString(read.error));
            return;
        }
        bytes.assign(read.bytes.begin(), read.bytes.end());
    }
    // Reached with empty raw data or with neither format on the clipboard; hex text without bytes
    // was refused above.
    if (bytes.empty()) {
        note_(QStringLiteral("PASTE"), QStringLiteral("The clipboard holds no bytes"));
        return;
    }
    paste_bytes(bytes);
}

void EditTools::paste_bytes(const std::vector<std::uint8_t>& bytes) {
    const std::int32_t at = view_.cursor();
    if (!view_.model().holds(at) || bytes.empty()) {
        return;
    }
    auto* command = new ImageEditCommand(view_.model(), at, bytes, QStringLiteral("Paste"));
    // The constructor has already cut the bytes at the image's end, so this is the number really
    // written. It is read before the push, after which the stack owns the command.
    const std::int32_t stored = command->count();
    undo_stack_.push(command);
    // The pasted bytes selected, the cursor on the first.
    select_match(at, stored);
    // Ten bytes pasted four bytes before the end store 4, and the note says "Pasted 4 of 10
    // bytes".
    if (static_cast<std::size_t>(stored) < bytes.size()) {
        note_(QStringLiteral("PASTE"), QStringLiteral("Pasted %1 of %2 bytes: the image ends at %3")
                                           .arg(stored)
                                           .arg(bytes.size())
                                           .arg(address_text(view_.model().size() - 1)));
    }
}

} // namespace tarvello
