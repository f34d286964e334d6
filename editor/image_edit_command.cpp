/*
 * Writes the new bytes on redo and the saved old ones on undo, at the same offset.
 */
#include "editor/image_edit_command.h"

#include "image/image_model.h"

#include <utility>

namespace tarvello {

ImageEditCommand::ImageEditCommand(ImageModel& model, std::int32_t offset,
                                   std::vector<std::uint8_t> values, const QString& text)
    : QUndoCommand(text), model_(model), offset_(offset), new_(std::move(values)) {
    old_ = model_.bytes(offset_, count());
    // Fewer old bytes come back near the image's end; the new ones are cut to match.
    new_.resize(old_.size());
}

void ImageEditCommand::redo() {
    model_.write(offset_, new_);
}

void ImageEditCommand::undo() {
    model_.write(offset_, old_);
}

} // namespace tarvello
