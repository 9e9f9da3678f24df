#include "BoxBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine::render {
namespace {

// Multiplying by this and shifting by 32 divides by the (odd) kernel size.
// Rounded up, its error stays below the distance from any average to the
// nearest half, so the rounded result equals the exact one.
constexpr int Shift = 32;
constexpr std::uint64_t Half = std::uint64_t(1) << (Shift - 1);

std::uint64_t reciprocal(int kernel)
{
    return ((std::uint64_t(1) << Shift) + std::uint64_t(kernel) - 1) / std::uint64_t(kernel);
}

std::uint8_t average(std::uint64_t sum, std::uint64_t inverse)
{
    return std::uint8_t((sum * inverse + Half) >> Shift);
}

// One horizontal pass over every row, from 'line' (a padded copy) back into
// the plane.
void blurRows(const PixelPlane& p, int radius)
{
    const int kernel = 2 * radius + 1;
    const std::uint64_t inverse = reciprocal(kernel);
    const int c = p.channels;
    std::vector<std::uint8_t> line(std::size_t(p.width + 2 * radius) * c, 0);
    for (int y = 0; y < p.height; ++y) {
        std::uint8_t* row = p.data + std::ptrdiff_t(y) * p.stride;
        std::copy(row, row + std::ptrdiff_t(p.width) * c, line.begin() + std::ptrdiff_t(radius) * c);
        for (int ch = 0; ch < c; ++ch) {
            const std::uint8_t* in = line.data() + ch;
            std::uint32_t sum = 0;
            for (int k = 0; k < kernel - 1; ++k)
                sum += in[k * c];
            for (int x = 0; x < p.width; ++x) {
                sum += in[(x + kernel - 1) * c];
                row[x * c + ch] = average(sum, inverse);
                sum -= in[x * c];
            }
        }
    }
}

// One vertical pass: a running sum per column, advanced a row at a time so
// the inner loop walks memory in order.
void blurColumns(const PixelPlane& p, int radius, std::vector<std::uint8_t>& scratch)
{
    const int kernel = 2 * radius + 1;
    const std::uint64_t inverse = reciprocal(kernel);
    const std::size_t rowBytes = std::size_t(p.width) * p.channels;
    scratch.resize(rowBytes * p.height);
    for (int y = 0; y < p.height; ++y)
        std::copy_n(p.data + std::ptrdiff_t(y) * p.stride, rowBytes, scratch.begin() + std::ptrdiff_t(y * rowBytes));
    std::vector<std::uint32_t> sums(rowBytes, 0);
    auto sourceRow = [&](int y) { return scratch.data() + std::ptrdiff_t(y) * std::ptrdiff_t(rowBytes); };
    for (int y = 0; y < std::min(radius, p.height); ++y) {
        const std::uint8_t* in = sourceRow(y);
        for (std::size_t i = 0; i < rowBytes; ++i)
            sums[i] += in[i];
    }
    for (int y = 0; y < p.height; ++y) {
        if (y + radius < p.height) {
            const std::uint8_t* in = sourceRow(y + radius);
            for (std::size_t i = 0; i < rowBytes; ++i)
                sums[i] += in[i];
        }
        std::uint8_t* out = p.data + std::ptrdiff_t(y) * p.stride;
        for (std::size_t i = 0; i < rowBytes; ++i)
            out[i] = average(sums[i], inverse);
        if (y - radius >= 0) {
            const std::uint8_t* in = sourceRow(y - radius);
            for (std::size_t i = 0; i < rowBytes; ++i)
                sums[i] -= in[i];
        }
    }
}

std::uint8_t at(const std::vector<std::uint8_t>& copy, const PixelPlane& p, int x, int y, int ch)
{
    if (x < 0 || y < 0 || x >= p.width || y >= p.height)
        return 0;
    return copy[(std::size_t(y) * p.width + x) * p.channels + ch];
}

void referencePass(const PixelPlane& p, int radius, bool horizontal)
{
    std::vector<std::uint8_t> copy(std::size_t(p.width) * p.height * p.channels);
    for (int y = 0; y < p.height; ++y)
        std::copy_n(p.data + std::ptrdiff_t(y) * p.stride, std::size_t(p.width) * p.channels,
                    copy.begin() + std::ptrdiff_t(y) * p.width * p.channels);
    const int kernel = 2 * radius + 1;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            for (int ch = 0; ch < p.channels; ++ch) {
                int sum = 0;
                for (int k = -radius; k <= radius; ++k)
                    sum += horizontal ? at(copy, p, x + k, y, ch) : at(copy, p, x, y + k, ch);
                p.data[std::ptrdiff_t(y) * p.stride + x * p.channels + ch]
                    = std::uint8_t(std::lround(double(sum) / kernel));
            }
        }
    }
}

} // namespace

void boxBlur(const PixelPlane& plane, int radiusX, int radiusY, int passes)
{
    if (!plane.data || plane.width <= 0 || plane.height <= 0)
        return;
    std::vector<std::uint8_t> scratch;
    for (int pass = 0; pass < passes; ++pass) {
        if (radiusX > 0)
            blurRows(plane, radiusX);
        if (radiusY > 0)
            blurColumns(plane, radiusY, scratch);
    }
}

void boxBlurReference(const PixelPlane& plane, int radiusX, int radiusY, int passes)
{
    if (!plane.data || plane.width <= 0 || plane.height <= 0)
        return;
    for (int pass = 0; pass < passes; ++pass) {
        if (radiusX > 0)
            referencePass(plane, radiusX, true);
        if (radiusY > 0)
            referencePass(plane, radiusY, false);
    }
}

PixelPlane planeOf(QImage& image)
{
    return {image.bits(), image.width(), image.height(), int(image.bytesPerLine()), 4};
}

} // namespace engine::render
