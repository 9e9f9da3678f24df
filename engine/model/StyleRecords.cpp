/*
 * Reads the small pieces of fill and line style records that shapes and morphs share. Bit fields
 * come in as raw numbers and are mapped to model enums, with unlisted values falling back to a
 * default rather than failing; only an unknown fill type stops reading.
 */
#include "StyleRecords.h"

#include "io/BitReader.h"

namespace engine::model {

namespace {

CapStyle capOf(std::uint32_t v)
{
    // 0 and any value above 2 give Round.
    return v == 1 ? CapStyle::None : v == 2 ? CapStyle::Square : CapStyle::Round;
}

JoinStyle joinOf(std::uint32_t v)
{
    return v == 1 ? JoinStyle::Bevel : v == 2 ? JoinStyle::Miter : JoinStyle::Round;
}

} // namespace

std::optional<FillTypeInfo> readFillType(io::ByteReader& in)
{
    const auto type = static_cast<FillType>(in.u8());
    switch (type) {
    case FillType::Solid: return FillTypeInfo{FillKind::Solid};
    case FillType::LinearGradient: return FillTypeInfo{FillKind::LinearGradient};
    case FillType::RadialGradient: return FillTypeInfo{FillKind::RadialGradient};
    case FillType::FocalGradient: return FillTypeInfo{FillKind::FocalGradient};
    case FillType::RepeatingBitmap: return FillTypeInfo{FillKind::Bitmap, true, true};
    case FillType::ClippedBitmap: return FillTypeInfo{FillKind::Bitmap, false, true};
    case FillType::RepeatingHardBitmap: return FillTypeInfo{FillKind::Bitmap, true, false};
    case FillType::ClippedHardBitmap: return FillTypeInfo{FillKind::Bitmap, false, false};
    }
    // The size of an unknown fill is unknown, so nothing after it can be read.
    in.markOverrun();
    return std::nullopt;
}

std::size_t readStyleCount(io::ByteReader& in, bool extended)
{
    std::size_t count = in.u8();
    // Without extended counts 0xFF simply means 255 styles; with them, the two bytes after it
    // replace it.
    if (count == 0xFF && extended)
        count = in.u16();
    return count;
}

GradientHead readGradientHead(io::ByteReader& in)
{
    // The one byte is read as bit fields: two bits of spread, two of interpolation, four of stop
    // count.
    io::BitReader bits(in);
    GradientHead head;
    const auto spread = bits.ub(2);
    // Spread 3, like 0, falls back to Pad, and any interpolation other than 1 is Normal.
    head.spread = spread == 1 ? SpreadMode::Reflect : spread == 2 ? SpreadMode::Repeat : SpreadMode::Pad;
    head.interpolation = bits.ub(2) == 1 ? InterpolationMode::LinearRgb : InterpolationMode::Normal;
    head.count = int(bits.ub(4));
    return head;
}

bool readLineStyle2Flags(io::ByteReader& in, LineStyle& out)
{
    // The bit fields add up to exactly 16 bits, two whole bytes, so the miter limit after them is
    // read from a byte boundary.
    io::BitReader bits(in);
    out.startCap = capOf(bits.ub(2));
    const auto join = bits.ub(2);
    out.join = joinOf(join);
    const bool hasFill = bits.flag();
    out.noHorizontalScale = bits.flag();
    out.noVerticalScale = bits.flag();
    out.pixelHinting = bits.flag();
    bits.ub(5); // reserved
    out.noClose = bits.flag();
    out.endCap = capOf(bits.ub(2));
    if (out.join == JoinStyle::Miter)
        out.miterLimitFactor = in.u16() / 256.0;
    return hasFill;
}

} // namespace engine::model
