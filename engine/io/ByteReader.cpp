/*
 * Multi-byte, span and string reads for ByteReader: each takes a direct path when enough bytes
 * remain and otherwise clamps at the end and sets the overrun flag.
 */
#include "ByteReader.h"

#include <algorithm>
#include <cstring>

namespace engine::io {

std::uint16_t ByteReader::u16()
{
    if (remaining() >= 2) {
        const auto v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    // When fewer than 2 bytes remain, going through u8 yields the bytes that exist and zero for
    // the rest. For example, a single byte 0x34 gives 0x0034 with overrun set.
    const std::uint16_t lo = u8();
    const std::uint16_t hi = u8();
    return static_cast<std::uint16_t>(lo | (hi << 8));
}

std::uint32_t ByteReader::u32()
{
    if (remaining() >= 4) {
        const std::uint8_t* p = data_.data() + pos_;
        pos_ += 4;
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
            | (std::uint32_t(p[3]) << 24);
    }
    std::uint32_t v = 0;
    for (int shift = 0; shift < 32; shift += 8)
        v |= std::uint32_t(u8()) << shift;
    return v;
}

std::span<const std::uint8_t> ByteReader::bytes(std::size_t n)
{
    const std::size_t take = std::min(n, remaining());
    if (take < n)
        overrun_ = true;
    auto out = data_.subspan(pos_, take);
    pos_ += take;
    return out;
}

std::string ByteReader::string()
{
    const std::uint8_t* begin = data_.data() + pos_;
    const std::size_t left = remaining();
    // memchr is skipped when nothing is left. A missing terminator, including an empty remainder,
    // keeps the rest as the string and moves to the end.
    const void* zero = left ? std::memchr(begin, 0, left) : nullptr;
    if (!zero) {
        pos_ = data_.size();
        overrun_ = true;
        return std::string(reinterpret_cast<const char*>(begin), left);
    }
    const std::size_t len = static_cast<const std::uint8_t*>(zero) - begin;
    // Steps over the terminator as well, so the next read starts after it.
    pos_ += len + 1;
    return std::string(reinterpret_cast<const char*>(begin), len);
}

} // namespace engine::io
