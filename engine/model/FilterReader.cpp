/*
 * Reads a filter list from tag bytes into the model's filter variants. readFilterList reads a
 * count byte, then for each entry a kind byte that picks one of the per-kind readers through
 * readFilter. Those readers pull fixed-point numbers, colours and a trailing flag byte in file
 * order. All readers share one ByteReader, so each must consume exactly its filter's bytes for the
 * next id to line up. The reader's overrun mark is how a short or unreadable list is signalled
 * back to the loop.
 */
#include "FilterReader.h"

#include "Records.h"

#include <bit>
#include <optional>

namespace engine::model {
namespace {

double fixed16(io::ByteReader& in)
{
    // Signed 16.16 fixed point: a raw value of 98304 gives 1.5.
    return in.s32() / 65536.0;
}

double fixed8(io::ByteReader& in)
{
    // Signed 8.8 fixed point, used for strength: a raw value of 384 gives 1.5.
    return in.s16() / 256.0;
}

float float32(io::ByteReader& in)
{
    // The 32-bit pattern is reinterpreted as an IEEE float, not converted as an integer; byte
    // order is whatever u32 reads.
    return std::bit_cast<float>(in.u32());
}

// The trailing flag byte shared by the blur-based filters: inner, knockout,
// composite source, [on top,] then the pass count in the low bits.
struct BlurFlags {
    bool inner = false;
    bool knockout = false;
    bool compositeSource = true;
    bool onTop = false;
    int passes = 1;
};

// Example: byte 0xA3 read with withOnTop gives inner and composite source set, knockout and on top
// clear, and passes 3. Byte 0xB3 gives on top and passes 3 with withOnTop, but passes 19 without
// it, because the fifth bit then counts toward passes.
BlurFlags readFlags(io::ByteReader& in, bool withOnTop)
{
    const std::uint8_t bits = in.u8();
    BlurFlags flags;
    flags.inner = bits & 0x80;
    flags.knockout = bits & 0x40;
    flags.compositeSource = bits & 0x20;
    if (withOnTop) {
        flags.onTop = bits & 0x10;
        flags.passes = bits & 0x0F;
    } else {
        flags.passes = bits & 0x1F;
    }
    return flags;
}

// The flag byte into a filter's fields; filters with an "on top" flag keep
// four bits of passes, the others five.
template <typename Filter>
void readFlagsInto(io::ByteReader& in, Filter& f)
{
    // Decided from the type: filters that have an onTop member (bevel and the gradient filters)
    // get the four-bit pass count.
    constexpr bool withOnTop = requires { f.onTop; };
    const BlurFlags flags = readFlags(in, withOnTop);
    f.inner = flags.inner;
    f.knockout = flags.knockout;
    f.compositeSource = flags.compositeSource;
    f.passes = flags.passes;
    if constexpr (withOnTop)
        f.onTop = flags.onTop;
}

DropShadowFilter readDropShadow(io::ByteReader& in)
{
    DropShadowFilter f;
    f.color = readRgba(in);
    f.blurX = fixed16(in);
    f.blurY = fixed16(in);
    f.angle = fixed16(in);
    f.distance = fixed16(in);
    f.strength = fixed8(in);
    readFlagsInto(in, f);
    return f;
}

BlurFilter readBlur(io::ByteReader& in)
{
    BlurFilter f;
    f.blurX = fixed16(in);
    f.blurY = fixed16(in);
    // Blur has no flag bits: its pass count is the top five bits of the byte, and the low three
    // are dropped.
    f.passes = in.u8() >> 3;
    return f;
}

GlowFilter readGlow(io::ByteReader& in)
{
    GlowFilter f;
    f.color = readRgba(in);
    f.blurX = fixed16(in);
    f.blurY = fixed16(in);
    f.strength = fixed8(in);
    readFlagsInto(in, f);
    return f;
}

BevelFilter readBevel(io::ByteReader& in)
{
    BevelFilter f;
    f.shadowColor = readRgba(in);
    f.highlightColor = readRgba(in);
    f.blurX = fixed16(in);
    f.blurY = fixed16(in);
    f.angle = fixed16(in);
    f.distance = fixed16(in);
    f.strength = fixed8(in);
    readFlagsInto(in, f);
    return f;
}

// Every colour precedes every ratio.
GradientFilterFields readGradientFields(io::ByteReader& in)
{
    GradientFilterFields f;
    const std::size_t count = in.u8();
    // Checked before resizing, since the stop count comes from the file; the check counts five
    // bytes per stop, a colour and a one-byte ratio. On failure the filter comes back without
    // stops, and the overrun mark makes readFilterList drop it.
    if (count * 5 > in.remaining()) {
        in.markOverrun();
        return f;
    }
    f.stops.resize(count);
    // Two separate passes follow the file's layout; a single loop reading colour then ratio would
    // pair each colour with the wrong bytes.
    for (GradientStop& stop : f.stops)
        stop.color = readRgba(in);
    for (GradientStop& stop : f.stops)
        stop.ratio = in.u8();
    f.blurX = fixed16(in);
    f.blurY = fixed16(in);
    f.angle = fixed16(in);
    f.distance = fixed16(in);
    f.strength = fixed8(in);
    readFlagsInto(in, f);
    return f;
}

ConvolutionFilter readConvolution(io::ByteReader& in)
{
    ConvolutionFilter f;
    f.columns = in.u8();
    f.rows = in.u8();
    f.divisor = float32(in);
    f.bias = float32(in);
    const std::size_t cells = std::size_t(f.columns) * std::size_t(f.rows);
    // Check before allocating: the counts come from the file.
    if (cells * 4 > in.remaining()) {
        in.markOverrun();
        return f;
    }
    f.matrix.resize(cells);
    for (float& cell : f.matrix)
        cell = float32(in);
    f.defaultColor = readRgba(in);
    const std::uint8_t bits = in.u8();
    f.clamp = bits & 0x02;
    f.preserveAlpha = bits & 0x01;
    return f;
}

ColorMatrixFilter readColorMatrix(io::ByteReader& in)
{
    ColorMatrixFilter f;
    // The twenty floats are read without a size check; a short tag leaves the reader overrun, and
    // the list then drops this filter.
    for (float& cell : f.matrix)
        cell = float32(in);
    return f;
}

// Returns nullopt only for a kind outside the switch; readFilterList rejects such ids before
// calling.
std::optional<Filter> readFilter(FilterKind kind, io::ByteReader& in)
{
    switch (kind) {
    case FilterKind::DropShadow: return readDropShadow(in);
    case FilterKind::Blur: return readBlur(in);
    case FilterKind::Glow: return readGlow(in);
    case FilterKind::Bevel: return readBevel(in);
    case FilterKind::GradientGlow: return GradientGlowFilter{readGradientFields(in)};
    case FilterKind::Convolution: return readConvolution(in);
    case FilterKind::ColorMatrix: return readColorMatrix(in);
    case FilterKind::GradientBevel: return GradientBevelFilter{readGradientFields(in)};
    }
    return std::nullopt;
}

} // namespace

FilterList readFilterList(io::ByteReader& in)
{
    FilterList filters;
    const int count = in.u8();
    // Stops as soon as the reader overruns, so a list cut off keeps only the filters completed
    // before that point.
    for (int i = 0; i < count && !in.overrun(); ++i) {
        const std::uint8_t id = in.u8();
        if (in.overrun())
            break;
        // An id above the last kind has no known length, so nothing after it can be located; the
        // remaining bytes are consumed so the caller sees them used up.
        if (id > static_cast<std::uint8_t>(FilterKind::GradientBevel)) {
            in.skip(in.remaining());
            in.markOverrun();
            break;
        }
        std::optional<Filter> filter = readFilter(static_cast<FilterKind>(id), in);
        // A filter that ran past the data is discarded rather than kept half-read.
        if (in.overrun() || !filter)
            break;
        filters.push_back(std::move(*filter));
    }
    return filters;
}

SharedFilters readSharedFilterList(io::ByteReader& in)
{
    FilterList filters = readFilterList(in);
    // Also null when the very first filter failed, since the list is then empty too.
    if (filters.empty())
        return nullptr;
    return std::make_shared<const FilterList>(std::move(filters));
}

} // namespace engine::model
