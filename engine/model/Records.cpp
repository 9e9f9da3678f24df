/*
 * Reads colour, rectangle, matrix and colour transform records from a byte reader. Each bit-packed
 * record is read through its own BitReader over that reader.
 */
#include "Records.h"

#include "io/BitReader.h"

namespace engine::model {

Rgba readRgb(io::ByteReader& in)
{
    Rgba c;
    c.r = in.u8();
    c.g = in.u8();
    c.b = in.u8();
    return c;
}

Rgba readRgba(io::ByteReader& in)
{
    Rgba c = readRgb(in);
    c.a = in.u8();
    return c;
}

QRectF readRect(io::ByteReader& in)
{
    io::BitReader bits(in);
    // Five bits give the width n shared by all four signed fields. For example, n = 15 lets each
    // coordinate run from -16384 to 16383 twips.
    const int n = static_cast<int>(bits.ub(5));
    const double xMin = bits.sb(n);
    const double xMax = bits.sb(n);
    const double yMin = bits.sb(n);
    const double yMax = bits.sb(n);
    return QRectF(QPointF(xMin, yMin), QPointF(xMax, yMax));
}

QTransform readMatrix(io::ByteReader& in)
{
    io::BitReader bits(in);
    double scaleX = 1.0, scaleY = 1.0, skew0 = 0.0, skew1 = 0.0;
    // Scale and skew are each an optional pair behind a flag and keep identity values when absent.
    // The translation pair is always present.
    if (bits.flag()) {
        const int n = static_cast<int>(bits.ub(5));
        scaleX = bits.fb(n);
        scaleY = bits.fb(n);
    }
    if (bits.flag()) {
        const int n = static_cast<int>(bits.ub(5));
        skew0 = bits.fb(n);
        skew1 = bits.fb(n);
    }
    const int n = static_cast<int>(bits.ub(5));
    const double tx = bits.sb(n);
    const double ty = bits.sb(n);
    // QTransform takes m11, m12, m21, m22, dx, dy, so the first skew value becomes m12 and the
    // second m21.
    return QTransform(scaleX, skew0, skew1, scaleY, tx, ty);
}

ColorTransform readColorTransform(io::ByteReader& in, bool withAlpha)
{
    io::BitReader bits(in);
    ColorTransform cx;
    // The add flag is stored before the multiply flag, but the multiply terms come first after the
    // shared 4-bit width. Alpha terms are read only when withAlpha is set; otherwise they keep
    // their defaults.
    const bool hasAdd = bits.flag();
    const bool hasMultiply = bits.flag();
    const int n = static_cast<int>(bits.ub(4));
    if (hasMultiply) {
        cx.redMultiply = bits.sb(n);
        cx.greenMultiply = bits.sb(n);
        cx.blueMultiply = bits.sb(n);
        if (withAlpha)
            cx.alphaMultiply = bits.sb(n);
    }
    if (hasAdd) {
        cx.redAdd = bits.sb(n);
        cx.greenAdd = bits.sb(n);
        cx.blueAdd = bits.sb(n);
        if (withAlpha)
            cx.alphaAdd = bits.sb(n);
    }
    return cx;
}

} // namespace engine::model
