// Byte and bit reads at the edges of their buffers.
#include "io/BitReader.h"
#include "io/ByteReader.h"

#include <gtest/gtest.h>

#include <vector>

using engine::io::BitReader;
using engine::io::ByteReader;

namespace {

// The span does not own the bytes, so the vector must outlive the reader.
ByteReader over(const std::vector<std::uint8_t>& bytes)
{
    return ByteReader(std::span<const std::uint8_t>(bytes));
}

} // namespace

TEST(IoByteReader, ReadsLittleEndianIntegers)
{
    // Little-endian: 0x34, 0x12 gives 0x1234, and 0xFE, 0xFF gives 0xFFFE, which is -2 as s16.
    const std::vector<std::uint8_t> data{0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF};
    auto in = over(data);
    EXPECT_EQ(in.u16(), 0x1234);
    EXPECT_EQ(in.u32(), 0x12345678u);
    EXPECT_EQ(in.s16(), -2);
    EXPECT_TRUE(in.atEnd());
    EXPECT_FALSE(in.overrun());
}

TEST(IoByteReader, ReadingPastTheEndGivesZeroAndFlagsOverrun)
{
    const std::vector<std::uint8_t> data{0xAA, 0xBB};
    auto in = over(data);
    EXPECT_EQ(in.u32(), 0x0000BBAAu); // the bytes that exist, zeros for the rest
    EXPECT_TRUE(in.overrun());
    EXPECT_EQ(in.u8(), 0);
    EXPECT_EQ(in.u16(), 0);
    // Failed reads leave the position at the end instead of moving it past the buffer.
    EXPECT_EQ(in.position(), 2u);
}

TEST(IoByteReader, BytesAreClampedToWhatIsLeft)
{
    const std::vector<std::uint8_t> data{1, 2, 3};
    auto in = over(data);
    in.u8();
    // Asks for 100 bytes with 2 left. Both come back and the overrun flag is set.
    const auto got = in.bytes(100);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], 2);
    EXPECT_TRUE(in.overrun());
}

TEST(IoByteReader, StringsStopAtZeroOrAtTheEnd)
{
    const std::vector<std::uint8_t> data{'a', 'b', 0, 0, 'c', 'd'};
    auto in = over(data);
    EXPECT_EQ(in.string(), "ab");
    // The zero at index 3 ends an empty string, with no overrun.
    EXPECT_EQ(in.string(), "");
    EXPECT_FALSE(in.overrun());
    EXPECT_EQ(in.string(), "cd"); // no terminator: kept, but flagged
    EXPECT_TRUE(in.overrun());
    // Once at the end, further strings are empty.
    EXPECT_EQ(in.string(), "");
}

TEST(IoByteReader, SubReaderIsBoundedAndSkippedByItsParent)
{
    const std::vector<std::uint8_t> data{1, 2, 3, 4, 5};
    auto in = over(data);
    // The parent moves past the two bytes it hands the sub-reader, so its next byte is 3. The
    // sub-reader's overrun stays its own.
    auto sub = in.sub(2);
    EXPECT_EQ(in.u8(), 3);
    EXPECT_EQ(sub.u16(), 0x0201);
    EXPECT_EQ(sub.u8(), 0);
    EXPECT_TRUE(sub.overrun());
    EXPECT_FALSE(in.overrun());
}

struct BitCase {
    std::vector<std::uint8_t> bytes;
    int width;
    bool isSigned;
    std::int64_t expected;
};

class IoBitReaderValues : public testing::TestWithParam<BitCase> {};

TEST_P(IoBitReaderValues, ReadsMostSignificantBitFirst)
{
    const auto& c = GetParam();
    auto in = over(c.bytes);
    BitReader bits(in);
    const std::int64_t got = c.isSigned ? std::int64_t(bits.sb(c.width)) : std::int64_t(bits.ub(c.width));
    EXPECT_EQ(got, c.expected);
}

// Signed fields subtract 2^n when the top bit is set. 101 in 3 bits is 5 - 8 = -3. 0x10000 in 17
// bits is 65536 - 131072 = -65536.
INSTANTIATE_TEST_SUITE_P(Fields, IoBitReaderValues,
                         testing::Values(BitCase{{0b1010'0000}, 3, false, 0b101},
                                         BitCase{{0b1010'0000}, 3, true, -3},
                                         BitCase{{0b0110'0000}, 3, true, 3},
                                         BitCase{{0b1000'0000}, 1, true, -1},
                                         BitCase{{0xFF, 0x80}, 9, false, 0x1FF},
                                         BitCase{{0x80, 0x00, 0x00}, 17, true, -65536},
                                         BitCase{{0x12, 0x34, 0x56, 0x78}, 32, false, 0x12345678},
                                         BitCase{{0xFF, 0xFF, 0xFF, 0xFF}, 32, true, -1},
                                         BitCase{{0xAB}, 0, false, 0}));

TEST(IoBitReader, ZeroWidthFieldsConsumeNothing)
{
    const std::vector<std::uint8_t> data{0x80};
    auto in = over(data);
    BitReader bits(in);
    // A zero-width read returns 0 and leaves the first bit, 1, for flag.
    EXPECT_EQ(bits.sb(0), 0);
    EXPECT_EQ(in.position(), 0u);
    EXPECT_TRUE(bits.flag());
}

TEST(IoBitReader, ByteReadsSkipTheRestOfTheCurrentByte)
{
    const std::vector<std::uint8_t> data{0b1100'0000, 0x42, 0b0100'0000};
    auto in = over(data);
    BitReader bits(in);
    EXPECT_EQ(bits.ub(2), 3u);
    // A byte read after two bits takes the next whole byte; the rest of the first byte is skipped.
    EXPECT_EQ(in.u8(), 0x42);
    // Bit reads then start at the byte after 0x42, whose top two bits are 01.
    bits.align();
    EXPECT_EQ(bits.ub(2), 1u);
}

TEST(IoBitReader, FixedPointFieldsAreSixteenDotSixteen)
{
    // 1.5 = 0x18000 in 18 bits: 01 1000 0000 0000 0000
    const std::vector<std::uint8_t> data{0b0110'0000, 0x00, 0x00};
    auto in = over(data);
    BitReader bits(in);
    // The raw 18-bit field divided by 65536 is 0x18000 / 0x10000 = 1.5.
    EXPECT_DOUBLE_EQ(bits.fb(18), 1.5);
}

TEST(IoBitReader, RunningOutYieldsZeroBitsAndOverrun)
{
    const std::vector<std::uint8_t> data{0xFF};
    auto in = over(data);
    BitReader bits(in);
    // Eight ones from the one byte, then four zero bits: 0xFF0.
    EXPECT_EQ(bits.ub(12), 0xFF0u);
    EXPECT_TRUE(bits.overrun());
}
