/*
 * Reads and edits of the shared ImageBuffer are checked against the loaded image, and changes are
 * announced by signals. Edits and fills end in write(), which stores the bytes, marks the image
 * unsaved and then emits contents_changed. Replacing the whole image emits reset instead, ahead of
 * saved_changed.
 */
#include "image/image_model.h"

#include <algorithm>

namespace tarvello {

ImageModel::ImageModel(ImageBuffer& buffer, QObject* parent) : QObject(parent), buffer_(buffer) {}

bool ImageModel::holds(std::int32_t offset) const {
    return buffer_.data_buffer != nullptr && buffer_.data_loaded && offset >= 0 &&
           offset < buffer_.data_size;
}

std::uint8_t ImageModel::byte_at(std::int32_t offset) const {
    return holds(offset) ? buffer_.byte_at(offset) : std::uint8_t{0};
}

std::vector<std::uint8_t> ImageModel::bytes(std::int32_t offset, std::int32_t count) const {
    std::vector<std::uint8_t> out;
    if (!holds(offset) || count <= 0) {
        return out;
    }
    // Capping count first keeps the sum from overflowing: offset 8190 with the largest count in an
    // 8192-byte image gives min(8192, 73726), so two bytes.
    const std::int32_t end = std::min(size(), offset + std::min(count, ImageBuffer::capacity));
    out.reserve(static_cast<std::size_t>(end - offset));
    for (std::int32_t a = offset; a < end; ++a) {
        out.push_back(buffer_.byte_at(a));
    }
    return out;
}

std::int32_t ImageModel::write(std::int32_t offset, const std::vector<std::uint8_t>& values) {
    if (!holds(offset) || values.empty()) {
        return 0;
    }
    const auto room = static_cast<std::size_t>(size() - offset);
    const auto count = static_cast<std::int32_t>(std::min(values.size(), room));
    for (std::int32_t k = 0; k < count; ++k) {
        buffer_.set_byte(offset + k, values[static_cast<std::size_t>(k)]);
    }
    // Unsaved first: what follows the bytes (the checksum tooltip) says
    // "edited" from the first change on.
    set_saved(false);
    emit contents_changed(offset, count);
    return count;
}

std::int32_t ImageModel::fill(std::int32_t offset, std::int32_t count, std::uint8_t value) {
    if (!holds(offset) || count <= 0) {
        return 0;
    }
    // Cut before the vector is built, so a huge count allocates no more than the rest of the
    // image.
    const std::int32_t stored = std::min(count, size() - offset);
    return write(offset, std::vector<std::uint8_t>(static_cast<std::size_t>(stored), value));
}

bool ImageModel::replace(const std::uint8_t* bytes, std::int32_t size, DataExtent data) {
    // Taken first because replace_image() sets the flag itself, which would hide the change.
    const bool was_saved = saved();
    if (!buffer_.replace_image(bytes, size, std::move(data))) {
        return false;
    }
    emit reset();
    if (!was_saved) {
        emit saved_changed(true);
    }
    return true;
}

void ImageModel::image_replaced() {
    emit reset();
    // The flag's earlier value is not known here, so this goes out even when it is unchanged.
    emit saved_changed(saved());
}

void ImageModel::set_saved(bool saved) {
    // A run of edits thus emits saved_changed only at the first.
    if (buffer_.data_saved == saved) {
        return;
    }
    buffer_.data_saved = saved;
    emit saved_changed(saved);
}

} // namespace tarvello
