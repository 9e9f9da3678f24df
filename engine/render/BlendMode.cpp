#include "BlendMode.h"

#include <algorithm>

namespace engine::render {
namespace {

// Channel values are 0..255 premultiplied; products are divided back with
// rounding.
int mul(int a, int b)
{
    const int t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

int clamp8(int v)
{
    return std::clamp(v, 0, 255);
}

// The colour term of a separable mode: the mixed part where both cover, plus
// each side alone where the other does not.
template <typename Mix>
int separable(int sc, int sa, int dc, int da, Mix mix)
{
    return clamp8(mix(sc, sa, dc, da) + mul(sc, 255 - da) + mul(dc, 255 - sa));
}

int hardlightMix(int sc, int sa, int dc, int da)
{
    if (2 * sc <= sa)
        return 2 * mul(sc, dc);
    return mul(sa, da) - 2 * mul(da - dc, sa - sc);
}

QRgb pixel(int r, int g, int b, int a)
{
    a = clamp8(a);
    return qRgba(std::min(clamp8(r), a), std::min(clamp8(g), a), std::min(clamp8(b), a), a);
}

} // namespace

QRgb blendPixel(QRgb backdrop, QRgb source, BlendMode mode)
{
    const int sa = qAlpha(source);
    const int da = qAlpha(backdrop);
    const int unionAlpha = sa + da - mul(sa, da);
    auto each = [&](auto channel) {
        return pixel(channel(qRed(source), qRed(backdrop)), channel(qGreen(source), qGreen(backdrop)),
                     channel(qBlue(source), qBlue(backdrop)), unionAlpha);
    };
    auto mixed = [&](auto mix) {
        return each([&](int sc, int dc) { return separable(sc, sa, dc, da, mix); });
    };
    switch (mode) {
    case BlendMode::Normal:
    case BlendMode::Layer:
        return each([&](int sc, int dc) { return sc + mul(dc, 255 - sa); });
    case BlendMode::Multiply:
        return mixed([](int sc, int, int dc, int) { return mul(sc, dc); });
    case BlendMode::Screen:
        return each([&](int sc, int dc) { return sc + dc - mul(sc, dc); });
    case BlendMode::Lighten:
        return mixed([](int sc, int sa, int dc, int da) { return std::max(mul(sc, da), mul(dc, sa)); });
    case BlendMode::Darken:
        return mixed([](int sc, int sa, int dc, int da) { return std::min(mul(sc, da), mul(dc, sa)); });
    case BlendMode::Difference:
        return each([&](int sc, int dc) { return sc + dc - 2 * std::min(mul(sc, da), mul(dc, sa)); });
    case BlendMode::Add:
        return pixel(qRed(source) + qRed(backdrop), qGreen(source) + qGreen(backdrop), qBlue(source) + qBlue(backdrop),
                     sa + da);
    case BlendMode::Subtract:
        // The backdrop darkened by the source's colour; coverage as for normal.
        return each([&](int sc, int dc) { return std::max(0, dc - sc) + mul(sc, 255 - da); });
    case BlendMode::Invert:
        // Only the source's coverage counts: where it covers, the backdrop's
        // colour turns to its opposite.
        return pixel(mul(da - qRed(backdrop), sa) + mul(qRed(backdrop), 255 - sa),
                     mul(da - qGreen(backdrop), sa) + mul(qGreen(backdrop), 255 - sa),
                     mul(da - qBlue(backdrop), sa) + mul(qBlue(backdrop), 255 - sa), da);
    case BlendMode::Alpha:
        return pixel(mul(qRed(backdrop), sa), mul(qGreen(backdrop), sa), mul(qBlue(backdrop), sa), mul(da, sa));
    case BlendMode::Erase:
        return pixel(mul(qRed(backdrop), 255 - sa), mul(qGreen(backdrop), 255 - sa), mul(qBlue(backdrop), 255 - sa),
                     mul(da, 255 - sa));
    case BlendMode::Overlay:
        // Hard light with the two sides' roles swapped.
        return mixed([](int sc, int sa, int dc, int da) { return hardlightMix(dc, da, sc, sa); });
    case BlendMode::Hardlight:
        return mixed(hardlightMix);
    }
    return backdrop;
}

void blendImage(QImage& backdrop, const QImage& source, QPoint at, BlendMode mode)
{
    const QRect area = QRect(at, source.size()).intersected(backdrop.rect());
    // Alpha and erase reach the whole layer: where the source has nothing,
    // the layer keeps nothing (alpha) or everything (erase).
    if (mode == BlendMode::Alpha) {
        const QRect whole = backdrop.rect();
        for (int y = whole.top(); y <= whole.bottom(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(backdrop.scanLine(y));
            for (int x = whole.left(); x <= whole.right(); ++x)
                if (!area.contains(x, y))
                    out[x] = 0;
        }
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(backdrop.scanLine(y));
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y - at.y()));
        for (int x = area.left(); x <= area.right(); ++x)
            out[x] = blendPixel(out[x], in[x - at.x()], mode);
    }
}

} // namespace engine::render
