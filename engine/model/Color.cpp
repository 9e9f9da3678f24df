/*
 * Applies one colour transform to a colour, and folds a child transform into its parent's, both in
 * 8.8 fixed point.
 */
#include "Color.h"

#include <algorithm>

namespace engine::model {
namespace {

std::uint8_t channel(int value, int multiply, int add)
{
    // Value 200, multiply 128, add 10 gives 200*128/256 + 10 = 110; results outside 0..255 are
    // clamped.
    return static_cast<std::uint8_t>(std::clamp(value * multiply / 256 + add, 0, 255));
}

} // namespace

Rgba ColorTransform::apply(Rgba c) const
{
    return Rgba{channel(c.r, redMultiply, redAdd), channel(c.g, greenMultiply, greenAdd),
                channel(c.b, blueMultiply, blueAdd), channel(c.a, alphaMultiply, alphaAdd)};
}

ColorTransform ColorTransform::combinedWith(const ColorTransform& parent) const
{
    ColorTransform out;
    out.redMultiply = redMultiply * parent.redMultiply / 256;
    out.greenMultiply = greenMultiply * parent.greenMultiply / 256;
    out.blueMultiply = blueMultiply * parent.blueMultiply / 256;
    out.alphaMultiply = alphaMultiply * parent.alphaMultiply / 256;
    // The child's add term passes through the parent's multiply. With a child add of 20, a parent
    // multiply of 128 and a parent add of 5, the result is 20*128/256 + 5 = 15.
    out.redAdd = redAdd * parent.redMultiply / 256 + parent.redAdd;
    out.greenAdd = greenAdd * parent.greenMultiply / 256 + parent.greenAdd;
    out.blueAdd = blueAdd * parent.blueMultiply / 256 + parent.blueAdd;
    out.alphaAdd = alphaAdd * parent.alphaMultiply / 256 + parent.alphaAdd;
    return out;
}

} // namespace engine::model
