#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QInputDialog;
class QUndoStack;
class QWidget;

namespace tarvello {

class ImageView;
class SearchDialog;

// The Edit menu's tools over the editor's view: finding a byte string from
// the cursor (with Find next and Find previous going round the image's
// ends), filling the selected range with a byte, and copying and pasting
// bytes through the clipboard. Every change is one step on the undo stack.
class EditTools : public QObject {
    Q_OBJECT
public:
    // How a tool tells the user something it did not do as asked (a search
    // that went round, a paste cut at the image's end, a bad clipboard).
    using Note = std::function<void(const QString& caption, const QString& text)>;

    EditTools(ImageView& view, QUndoStack& undo_stack, QWidget* owner, Note note);
    ~EditTools() override;

    // Find: the search dialog ("Find bytes"), from the cursor.
    void find();
    // The dialog's search: true when found (the match is then selected).
    bool search(const std::string& pattern);
    // F3 and Shift+F3: the last pattern again, past the match or cursor.
    void find_next();
    void find_previous();

    // Fill: asks for the byte, then fill_with.
    void fill();
    // The selected range (the cursor's byte without one) filled with `value`.
    void fill_with(std::uint8_t value);
    // The selected range (or the cursor's byte) onto the clipboard, as hex
    // text and as raw bytes (application/octet-stream).
    void copy();
    // The clipboard's bytes (raw, or read from hex text) written from the
    // cursor on, never past the image's end.
    void paste();
    // Writes `bytes` from the cursor as one step; tells when they were cut.
    void paste_bytes(const std::vector<std::uint8_t>& bytes);

    SearchDialog* search_dialog = nullptr;
    // The byte Fill asks for; built on the first Fill.
    QInputDialog* fill_dialog = nullptr;

private:
    void select_match(std::int32_t offset, std::int32_t count);
    void search_again(bool forward);

    ImageView& view_;
    QUndoStack& undo_stack_;
    QWidget* owner_;
    Note note_;
};

} // namespace tarvello
