#pragma once

#include "ByteReader.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace engine::io {

// Bit fields, most significant bit first, read from a ByteReader's buffer.
// The ByteReader's position always points past the byte holding the last bit
// read, so going back to byte reads skips the unread bits of that byte (the
// alignment bit-packed records require), and bit reads after byte reads
// start on the next whole byte.
class BitReader {
public:
    explicit BitReader(ByteReader& bytes) : bytes_(bytes), bitPos_(bytes.position() * 8) {}

    std::uint32_t ub(int n)
    {
        if (n <= 0)
            return 0;
        sync();
        const std::span<const std::uint8_t> data = bytes_.data();
        const std::size_t byte = bitPos_ >> 3;
        const int shift = static_cast<int>(bitPos_ & 7);
        std::uint32_t value;
        if (n <= 32 && byte + 8 <= data.size()) {
            std::uint64_t word;
            std::memcpy(&word, data.data() + byte, sizeof word);
            if constexpr (std::endian::native == std::endian::little)
                word = __builtin_bswap64(word);
            value = static_cast<std::uint32_t>((word << shift) >> (64 - n));
            bitPos_ += static_cast<std::size_t>(n);
        } else {
            value = slowBits(n);
        }
        bytes_.seek((bitPos_ + 7) >> 3);
        return value;
    }
    std::int32_t sb(int n)
    {
        std::uint32_t v = ub(n);
        if (n > 0 && n < 32 && (v >> (n - 1)) & 1u)
            v |= ~0u << n;
        return static_cast<std::int32_t>(v);
    }
    double fb(int n) { return sb(n) / 65536.0; }
    bool flag() { return ub(1) != 0; }
    // Drops the unread bits of the current byte.
    void align() { bitPos_ = bytes_.position() * 8; }

    bool overrun() const { return bytes_.overrun(); }
    ByteReader& bytes() { return bytes_; }

private:
    // Byte reads since the last bit read moved the ByteReader on.
    void sync()
    {
        if (((bitPos_ + 7) >> 3) != bytes_.position())
            bitPos_ = bytes_.position() * 8;
    }
    // Near the end of the buffer, or for widths over 32 bits (which no
    // valid field has: the excess high bits are dropped), bit by bit.
    std::uint32_t slowBits(int n);

    ByteReader& bytes_;
    std::size_t bitPos_;
};

} // namespace engine::io
