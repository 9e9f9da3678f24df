/*
 * Reads bits one at a time where the fast eight-byte path in ub cannot. Bits past the buffer read
 * as zero and flag the ByteReader.
 */
#include "BitReader.h"

namespace engine::io {

std::uint32_t BitReader::slowBits(int n)
{
    const std::span<const std::uint8_t> data = bytes_.data();
    std::uint32_t value = 0;
    for (int i = 0; i < n; ++i) {
        const std::size_t byte = bitPos_ >> 3;
        std::uint32_t bit = 0;
        if (byte < data.size())
            bit = (data[byte] >> (7 - (bitPos_ & 7))) & 1u;
        else
            bytes_.markOverrun();
        value = (value << 1) | bit;
        ++bitPos_;
    }
    // Pulls a position left beyond the buffer's last whole byte back to the buffer's end.
    if ((bitPos_ >> 3) > data.size())
        bitPos_ = data.size() * 8; // stay at the end so positions stay valid
    return value;
}

} // namespace engine::io
