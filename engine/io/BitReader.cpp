#include "BitReader.h"

namespace engine::io {

std::uint32_t BitReader::ub(int n)
{
    // Field widths come from the file; anything wider than 32 bits cannot be
    // a valid value, so the excess high bits are read and dropped.
    std::uint32_t value = 0;
    while (n > 0) {
        if (bitsLeft_ == 0) {
            current_ = bytes_.u8();
            bitsLeft_ = 8;
        }
        const int take = n < bitsLeft_ ? n : bitsLeft_;
        const std::uint32_t chunk = (current_ >> (bitsLeft_ - take)) & ((1u << take) - 1);
        value = take >= 32 ? chunk : (value << take) | chunk;
        bitsLeft_ -= take;
        n -= take;
    }
    return value;
}

std::int32_t BitReader::sb(int n)
{
    std::uint32_t v = ub(n);
    if (n > 0 && n < 32 && (v >> (n - 1)) & 1u)
        v |= ~0u << n;
    return static_cast<std::int32_t>(v);
}

} // namespace engine::io
