#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace engine::io {

struct Tag {
    std::uint16_t code = 0;
    std::span<const std::uint8_t> body;
    std::size_t offset = 0;        // of the tag header within the list
    std::uint32_t declaredLength = 0;
    bool cutShort = false;         // the length ran past the data and was clamped
};

// Walks a tag list the forgiving way: a length running past the data is
// clamped, the data ending without End counts as End, and reading always
// resumes after the declared length, whatever the tag's parser consumed.
class TagReader {
public:
    explicit TagReader(std::span<const std::uint8_t> tags) : data_(tags) {}

    // The next tag other than End; nothing once End or the data's end is reached.
    std::optional<Tag> next();

    bool sawEnd() const { return sawEnd_; }
    // Bytes after the End tag, which are ignored.
    std::size_t trailingBytes() const { return sawEnd_ ? data_.size() - pos_ : 0; }
    // A header that the data cut in two (1 byte, or a long header without all
    // of its length).
    bool headerCutShort() const { return headerCutShort_; }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    bool sawEnd_ = false;
    bool finished_ = false;
    bool headerCutShort_ = false;
};

} // namespace engine::io
