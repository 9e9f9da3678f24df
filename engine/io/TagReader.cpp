/*
 * Steps through a tag list one header at a time. It hands out each body as a view into the list
 * and sets the flags that say how the list ended.
 */
#include "TagReader.h"

namespace engine::io {

std::optional<Tag> TagReader::next()
{
    if (finished_)
        return std::nullopt;
    const std::size_t left = data_.size() - pos_;
    if (left < 2) {
        headerCutShort_ = left != 0;
        finished_ = true;
        pos_ = data_.size();
        return std::nullopt;
    }
    Tag tag;
    tag.offset = pos_;
    const std::uint16_t codeAndLength = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    // The top 10 bits are the code and the low 6 bits the length. For example, 0x0040 gives code 1
    // with length 0, and a length field of 0x3F means a 4-byte length follows.
    tag.code = codeAndLength >> 6;
    std::uint32_t length = codeAndLength & 0x3F;
    if (length == 0x3F) {
        if (data_.size() - pos_ < 4) {
            headerCutShort_ = true;
            finished_ = true;
            pos_ = data_.size();
            return std::nullopt;
        }
        const std::uint8_t* p = data_.data() + pos_;
        length = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
            | (std::uint32_t(p[3]) << 24);
        pos_ += 4;
    }
    tag.declaredLength = length;
    const std::size_t available = data_.size() - pos_;
    std::size_t bodyLength = length;
    if (bodyLength > available) {
        bodyLength = available;
        tag.cutShort = true;
    }
    tag.body = data_.subspan(pos_, bodyLength);
    pos_ += bodyLength;
    // The End tag's body is still stepped over, so trailingBytes counts only what follows it.
    if (tag.code == 0) {
        sawEnd_ = true;
        finished_ = true;
        return std::nullopt;
    }
    if (tag.cutShort)
        finished_ = true; // it took the rest of the data
    return tag;
}

} // namespace engine::io
