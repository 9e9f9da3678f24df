#pragma once

// The parts of fill and line style records that plain shapes and morph
// shapes share: style counts, the fill type byte, a gradient's first byte
// and the flags of a LINESTYLE2. The shape and morph readers put them
// together, each with its own colours and matrices (one of each for a
// shape, a start and an end for a morph).

#include "Shape.h"
#include "io/ByteReader.h"

#include <cstdint>
#include <optional>

namespace engine::model {

// The type byte that opens a FILLSTYLE or MORPHFILLSTYLE.
enum class FillType : std::uint8_t {
    Solid = 0x00,
    LinearGradient = 0x10,
    RadialGradient = 0x12,
    FocalGradient = 0x13,
    RepeatingBitmap = 0x40,
    ClippedBitmap = 0x41,
    RepeatingHardBitmap = 0x42, // not smoothed
    ClippedHardBitmap = 0x43,
};

struct FillTypeInfo {
    FillKind kind = FillKind::Solid;
    bool bitmapRepeats = true;
    bool bitmapSmoothed = true;

    bool isGradient() const
    {
        return kind == FillKind::LinearGradient || kind == FillKind::RadialGradient
            || kind == FillKind::FocalGradient;
    }
};

// Reads the type byte; empty for a type whose size is unknown, in which case
// nothing after it can be read and the reader is marked overrun.
std::optional<FillTypeInfo> readFillType(io::ByteReader& in);

// A style array's count: one byte, or 0xFF and then two bytes where
// 'extended' counts are allowed.
std::size_t readStyleCount(io::ByteReader& in, bool extended);

// Spread, interpolation and stop count from a gradient's first byte.
struct GradientHead {
    SpreadMode spread = SpreadMode::Pad;
    InterpolationMode interpolation = InterpolationMode::Normal;
    int count = 0;
};
GradientHead readGradientHead(io::ByteReader& in);

// The flag bytes of a LINESTYLE2 (and its miter limit) into 'out'; true when
// a fill style follows in place of a colour.
bool readLineStyle2Flags(io::ByteReader& in, LineStyle& out);

} // namespace engine::model
