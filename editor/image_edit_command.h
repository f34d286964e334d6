#pragma once

#include <QString>
#include <QUndoCommand>

#include <cstdint>
#include <vector>

namespace tarvello {

class ImageModel;

// One undoable step on the image: bytes written from an offset (a typed
// byte, a fill, a paste), with the bytes they replaced. The bytes are cut
// at the image's end when the step is made, so undo puts back exactly what
// was there.
class ImageEditCommand : public QUndoCommand {
public:
    ImageEditCommand(ImageModel& model, std::int32_t offset, std::vector<std::uint8_t> values,
                     const QString& text);

    void redo() override;
    void undo() override;

    std::int32_t offset() const { return offset_; }
    std::int32_t count() const { return static_cast<std::int32_t>(new_.size()); }

private:
    ImageModel& model_;
    std::int32_t offset_;
    std::vector<std::uint8_t> new_;
    std::vector<std::uint8_t> old_;
};

} // namespace tarvello
