#pragma once

#include "ByteReader.h"

#include <cstdint>

namespace engine::io {

// Bit fields, most significant bit first, drawn byte by byte from a
// ByteReader. Bytes are taken from the ByteReader as soon as their first bit
// is read, so going back to byte reads skips the unread bits of the current
// byte: the alignment bit-packed records require. Call align() before reading
// bits again after byte reads.
class BitReader {
public:
    explicit BitReader(ByteReader& bytes) : bytes_(bytes) {}

    std::uint32_t ub(int n);
    std::int32_t sb(int n);
    double fb(int n) { return sb(n) / 65536.0; }
    bool flag() { return ub(1) != 0; }
    void align() { bitsLeft_ = 0; }

    bool overrun() const { return bytes_.overrun(); }
    ByteReader& bytes() { return bytes_; }

private:
    ByteReader& bytes_;
    std::uint32_t current_ = 0;
    int bitsLeft_ = 0;
};

} // namespace engine::io
