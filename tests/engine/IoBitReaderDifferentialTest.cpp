// The bit reader against a plain one that takes one bit at a time: random
// buffers and random mixes of field reads, byte reads and alignment, so the
// eight-byte fast path is crossed at every shift and near every buffer end.
#include "io/BitReader.h"
#include "io/ByteReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using engine::io::BitReader;
using engine::io::ByteReader;

namespace {

// What a bit field reader over a byte reader must do, written the slow and
// obvious way: the byte reader's position is the byte holding the last bit
// read, rounded up; bits past the end read as zero and count as an overrun.
class PlainBits {
public:
    PlainBits(const std::vector<std::uint8_t>& data, std::size_t startByte)
        : data_(data), bytePos_(startByte), bitPos_(startByte * 8)
    {
    }

    std::uint32_t ub(int n)
    {
        if (n <= 0)
            return 0;
        if (ceilBytes(bitPos_) != bytePos_)
            bitPos_ = bytePos_ * 8; // byte reads came in between
        std::uint64_t value = 0;
        for (int i = 0; i < n; ++i)
            value = (value << 1) | nextBit();
        bitPos_ = std::min(bitPos_, data_.size() * 8);
        bytePos_ = ceilBytes(bitPos_);
        return static_cast<std::uint32_t>(value & 0xFFFF'FFFFu); // a field wider than 32 keeps its low bits
    }

    std::int32_t sb(int n)
    {
        const std::int64_t raw = ub(n);
        if (n > 0 && n < 32 && raw >= (std::int64_t(1) << (n - 1)))
            return static_cast<std::int32_t>(raw - (std::int64_t(1) << n));
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));
    }

    std::uint8_t u8()
    {
        if (bytePos_ < data_.size())
            return data_[bytePos_++];
        overrun_ = true;
        return 0;
    }

    void align() { bitPos_ = bytePos_ * 8; }

    bool overrun() const { return overrun_; }
    std::size_t bytePosition() const { return bytePos_; }

private:
    static std::size_t ceilBytes(std::size_t bits) { return (bits + 7) / 8; }

    std::uint64_t nextBit()
    {
        const std::size_t byte = bitPos_ / 8;
        const int bitInByte = 7 - int(bitPos_ % 8);
        ++bitPos_;
        if (byte >= data_.size()) {
            overrun_ = true;
            return 0;
        }
        return (data_[byte] >> bitInByte) & 1u;
    }

    const std::vector<std::uint8_t>& data_;
    std::size_t bytePos_;
    std::size_t bitPos_;
    bool overrun_ = false;
};

enum class Op { Unsigned, Signed, Fixed, Flag, Byte, Align };

const char* opName(Op op)
{
    switch (op) {
    case Op::Unsigned: return "ub";
    case Op::Signed: return "sb";
    case Op::Fixed: return "fb";
    case Op::Flag: return "flag";
    case Op::Byte: return "u8";
    case Op::Align: return "align";
    }
    return "?";
}

Op randomOp(std::mt19937& rng)
{
    const int roll = std::uniform_int_distribution<int>(0, 99)(rng);
    if (roll < 40)
        return Op::Unsigned;
    if (roll < 70)
        return Op::Signed;
    if (roll < 80)
        return Op::Fixed;
    if (roll < 87)
        return Op::Flag;
    if (roll < 95)
        return Op::Byte;
    return Op::Align;
}

// Widths 0..32 above all; now and then a negative or an over-wide one, which
// bad movies can ask for.
int randomWidth(std::mt19937& rng)
{
    const int roll = std::uniform_int_distribution<int>(0, 99)(rng);
    if (roll < 3)
        return -std::uniform_int_distribution<int>(1, 5)(rng);
    if (roll < 8)
        return std::uniform_int_distribution<int>(33, 40)(rng);
    return std::uniform_int_distribution<int>(0, 32)(rng);
}

// One random buffer and one random sequence of reads; the first difference
// fails with the buffer and the reads that led to it.
testing::AssertionResult matchesThePlainReader(std::mt19937& rng)
{
    std::vector<std::uint8_t> data(std::uniform_int_distribution<std::size_t>(0, 40)(rng));
    for (auto& byte : data)
        byte = static_cast<std::uint8_t>(rng());
    const std::size_t start = data.empty() ? 0 : std::uniform_int_distribution<std::size_t>(0, data.size())(rng);

    ByteReader in{std::span<const std::uint8_t>(data)};
    in.skip(start);
    BitReader bits(in);
    PlainBits plain(data, start);

    std::ostringstream log;
    log << "buffer of " << data.size() << " bytes:" << std::hex;
    for (auto byte : data)
        log << ' ' << int(byte);
    log << std::dec << "; bit reader made at byte " << start << "; then";

    const int ops = std::uniform_int_distribution<int>(1, 40)(rng);
    for (int i = 0; i < ops; ++i) {
        const Op op = randomOp(rng);
        const int width = randomWidth(rng);
        log << ' ' << opName(op);
        if (op == Op::Unsigned || op == Op::Signed || op == Op::Fixed)
            log << '(' << width << ')';

        std::int64_t got = 0;
        std::int64_t want = 0;
        switch (op) {
        case Op::Unsigned:
            got = bits.ub(width);
            want = plain.ub(width);
            break;
        case Op::Signed:
            got = bits.sb(width);
            want = plain.sb(width);
            break;
        case Op::Fixed: {
            // 16.16 fixed point: the raw field times 65536 is exact.
            const double value = bits.fb(width);
            got = static_cast<std::int64_t>(value * 65536.0);
            want = plain.sb(width);
            if (value * 65536.0 != double(got))
                return testing::AssertionFailure() << log.str() << ": fb gave " << value << ", not a 16.16 value";
            break;
        }
        case Op::Flag:
            got = bits.flag();
            want = plain.ub(1);
            break;
        case Op::Byte:
            got = in.u8();
            want = plain.u8();
            break;
        case Op::Align:
            bits.align();
            plain.align();
            break;
        }
        if (got != want)
            return testing::AssertionFailure() << log.str() << ": got " << got << ", plain reader " << want;
        if (bits.overrun() != plain.overrun())
            return testing::AssertionFailure()
                << log.str() << ": overrun " << bits.overrun() << ", plain reader " << plain.overrun();
        if (in.position() != plain.bytePosition())
            return testing::AssertionFailure() << log.str() << ": byte position " << in.position()
                                               << ", plain reader " << plain.bytePosition();
    }
    return testing::AssertionSuccess();
}

} // namespace

TEST(IoBitReaderDifferential, MatchesABitByBitReader)
{
    std::mt19937 rng(20261213);
    for (int trial = 0; trial < 20000; ++trial)
        ASSERT_TRUE(matchesThePlainReader(rng)) << "trial " << trial;
}

// Every width at every bit offset in a buffer long enough for the fast path,
// then the same read where the buffer ends 0..8 bytes after the field.
TEST(IoBitReaderDifferential, EveryWidthAtEveryShiftNearTheEnd)
{
    std::mt19937 rng(7);
    for (std::size_t size = 1; size <= 16; ++size) {
        std::vector<std::uint8_t> data(size);
        for (auto& byte : data)
            byte = static_cast<std::uint8_t>(rng());
        for (int skip = 0; skip < 8; ++skip) {
            for (int width = 0; width <= 32; ++width) {
                ByteReader in{std::span<const std::uint8_t>(data)};
                BitReader bits(in);
                PlainBits plain(data, 0);
                bits.ub(skip);
                plain.ub(skip);
                ASSERT_EQ(bits.sb(width), plain.sb(width)) << "size " << size << " skip " << skip << " width " << width;
                ASSERT_EQ(bits.overrun(), plain.overrun())
                    << "size " << size << " skip " << skip << " width " << width;
                ASSERT_EQ(in.position(), plain.bytePosition())
                    << "size " << size << " skip " << skip << " width " << width;
            }
        }
    }
}
