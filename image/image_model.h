#pragma once

#include "image/data_extent.h"
#include "image/image_buffer.h"

#include <QObject>

#include <cstdint>
#include <vector>

namespace tarvello {

// The one owner of what the editor shows: the image's bytes, its size, where
// its data lies and whether it is saved, with a signal for every change, so
// that the grids, the labels and the title never hold a copy that can go
// stale. The bytes stay in the ImageBuffer the chip loops and the file code
// read and write without Qt; whatever changes them behind the model's back
// (a chip read) says so with image_replaced().
class ImageModel : public QObject {
    Q_OBJECT
public:
    explicit ImageModel(ImageBuffer& buffer, QObject* parent = nullptr);

    const ImageBuffer& buffer() const { return buffer_; }

    std::int32_t size() const { return buffer_.data_size; }
    bool loaded() const { return buffer_.data_loaded; }
    bool saved() const { return buffer_.data_saved; }
    bool unsaved_edits() const { return buffer_.unsaved_edits(); }
    const DataExtent& extent() const { return buffer_.extent; }

    // Whether `offset` is a byte of the image: there is an image and the
    // offset lies below its size.
    bool holds(std::int32_t offset) const;
    // The byte at `offset`; 0 where holds() is false, so a view asking past
    // the end reads nothing outside the block.
    std::uint8_t byte_at(std::int32_t offset) const;
    // Up to `count` bytes from `offset`, cut at the image's end.
    std::vector<std::uint8_t> bytes(std::int32_t offset, std::int32_t count) const;

    // An edit: the bytes from `offset` on, cut at the image's end, count as
    // data and mark the image unsaved. Returns how many were stored (0 when
    // `offset` is not a byte of the image; then nothing changes).
    std::int32_t write(std::int32_t offset, const std::vector<std::uint8_t>& values);
    std::int32_t set_byte(std::int32_t offset, std::uint8_t value) {
        return write(offset, {value});
    }
    std::int32_t fill(std::int32_t offset, std::int32_t count, std::uint8_t value);

    // A loaded file: the whole image replaced, loaded and saved. False, with
    // nothing changed, when the buffer refuses it (no block, a bad size).
    bool replace(const std::uint8_t* bytes, std::int32_t size, DataExtent data);
    // The buffer was filled by something else (a chip read): every view
    // starts again from what it holds now.
    void image_replaced();
    // The image was saved (true), or holds edits a save has not kept.
    void set_saved(bool saved);

signals:
    // Bytes offset .. offset+count-1 have new values.
    void contents_changed(std::int32_t offset, std::int32_t count);
    // Size, extent and every byte may be new.
    void reset();
    void saved_changed(bool saved);

private:
    ImageBuffer& buffer_;
};

} // namespace tarvello
