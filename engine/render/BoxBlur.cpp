#include "BoxBlur.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <cmath>
#include <vector>

namespace engine::render {
namespace {

// Averages are rounded with a float reciprocal of the (odd) kernel size: its
// error stays far below the distance from any average to the nearest half,
// so the result equals the exact rounding, and float loops vectorise.
float reciprocal(int kernel)
{
    return 1.0f / float(kernel);
}

std::uint8_t average(std::int32_t sum, float inverse)
{
    return std::uint8_t(std::int32_t(float(sum) * inverse + 0.5f));
}

// Running sums of whole rows of bytes. SSE2 is part of every x86-64, so the
// wide path needs no switch at run time; other machines take the plain loop.
void addBytes(std::int32_t* sums, const std::uint8_t* in, std::size_t n)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i low = _mm_unpacklo_epi8(bytes, zero);
        const __m128i high = _mm_unpackhi_epi8(bytes, zero);
        const __m128i parts[4] = {_mm_unpacklo_epi16(low, zero), _mm_unpackhi_epi16(low, zero),
                                  _mm_unpacklo_epi16(high, zero), _mm_unpackhi_epi16(high, zero)};
        for (int k = 0; k < 4; ++k) {
            auto* at = reinterpret_cast<__m128i*>(sums + i + 4 * k);
            _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), parts[k]));
        }
    }
#endif
    for (; i < n; ++i)
        sums[i] += in[i];
}

#if defined(__SSE2__)
__m128i pixelWords(const std::uint8_t* pixel)
{
    std::int32_t bits;
    std::memcpy(&bits, pixel, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bits), zero), zero);
}
#endif

// One horizontal pass over every row, through a copy of the row padded with
// transparent pixels so that the window never leaves it. All channels of a
// pixel move together.
template <int Channels>
void blurRows(const PixelPlane& p, int radius, std::vector<std::uint8_t>& line)
{
    const int kernel = 2 * radius + 1;
    const float inverse = reciprocal(kernel);
    line.assign(std::size_t(p.width + 2 * radius + 1) * Channels, 0);
    for (int y = 0; y < p.height; ++y) {
        std::uint8_t* row = p.data + std::ptrdiff_t(y) * p.stride;
        std::memcpy(line.data() + std::size_t(radius + 1) * Channels, row, std::size_t(p.width) * Channels);
        const std::uint8_t* in = line.data();
#if defined(__SSE2__)
        if constexpr (Channels == 4) {
            const __m128 scale = _mm_set1_ps(inverse);
            const __m128 half = _mm_set1_ps(0.5f);
            __m128i sum = _mm_setzero_si128();
            for (int k = 1; k < kernel; ++k)
                sum = _mm_add_epi32(sum, pixelWords(in + k * 4));
            for (int x = 0; x < p.width; ++x) {
                sum = _mm_add_epi32(sum, _mm_sub_epi32(pixelWords(in + (x + kernel) * 4), pixelWords(in + x * 4)));
                const __m128i value = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(sum), scale), half));
                const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(value, value), value);
                const std::int32_t bits = _mm_cvtsi128_si32(packed);
                std::memcpy(row + x * 4, &bits, 4);
            }
            continue;
        }
#endif
        std::int32_t sum[Channels] = {};
        // The window for pixel 0 covers padded pixels 1 .. 2r+1; pixel 0 of
        // the padding is the one that leaves first.
        for (int k = 1; k < kernel; ++k)
            for (int c = 0; c < Channels; ++c)
                sum[c] += in[k * Channels + c];
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t* enter = in + (x + kernel) * Channels;
            const std::uint8_t* leave = in + x * Channels;
            for (int c = 0; c < Channels; ++c) {
                sum[c] += enter[c] - leave[c];
                row[x * Channels + c] = average(sum[c], inverse);
            }
        }
    }
}

// One step of the vertical pass over a row of bytes: the sums take in the
// entering row and give up the leaving one (either may be absent), the row's
// original bytes go to 'keep', and the row becomes the averages.
void slideRow(std::int32_t* sums, const std::uint8_t* entering, const std::uint8_t* leaving, std::uint8_t* out,
              std::uint8_t* keep, std::size_t n, float inverse)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128 scale = _mm_set1_ps(inverse);
    const __m128 half = _mm_set1_ps(0.5f);
    auto widen = [&zero](const std::uint8_t* bytes, __m128i parts[4]) {
        if (!bytes) {
            parts[0] = parts[1] = parts[2] = parts[3] = zero;
            return;
        }
        const __m128i all = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        const __m128i low = _mm_unpacklo_epi8(all, zero);
        const __m128i high = _mm_unpackhi_epi8(all, zero);
        parts[0] = _mm_unpacklo_epi16(low, zero);
        parts[1] = _mm_unpackhi_epi16(low, zero);
        parts[2] = _mm_unpacklo_epi16(high, zero);
        parts[3] = _mm_unpackhi_epi16(high, zero);
    };
    for (; i + 16 <= n; i += 16) {
        __m128i in[4];
        __m128i outOf[4];
        widen(entering ? entering + i : nullptr, in);
        widen(leaving ? leaving + i : nullptr, outOf);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(keep + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i)));
        __m128i values[4];
        for (int k = 0; k < 4; ++k) {
            auto* at = reinterpret_cast<__m128i*>(sums + i + 4 * k);
            const __m128i sum = _mm_add_epi32(_mm_loadu_si128(at), in[k]);
            values[k] = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(sum), scale), half));
            _mm_storeu_si128(at, _mm_sub_epi32(sum, outOf[k]));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(_mm_packs_epi32(values[0], values[1]), _mm_packs_epi32(values[2], values[3])));
    }
#endif
    for (; i < n; ++i) {
        const std::int32_t sum = sums[i] + (entering ? entering[i] : 0);
        keep[i] = out[i];
        out[i] = average(sum, inverse);
        sums[i] = sum - (leaving ? leaving[i] : 0);
    }
}

// One vertical pass: a running sum per column, advanced a row at a time so
// the inner loop walks memory in order. Rows are overwritten as they are
// finished, so the last radius + 1 original rows are kept in a ring to be
// taken out of the sums later.
void blurColumns(const PixelPlane& p, int radius, std::vector<std::uint8_t>& ring)
{
    const int kernel = 2 * radius + 1;
    const float inverse = reciprocal(kernel);
    const std::size_t rowBytes = std::size_t(p.width) * p.channels;
    const int ringRows = radius + 1;
    ring.resize(rowBytes * ringRows);
    std::vector<std::int32_t> sums(rowBytes, 0);
    auto row = [&](int y) { return p.data + std::ptrdiff_t(y) * p.stride; };
    auto kept = [&](int y) { return ring.data() + std::size_t(y % ringRows) * rowBytes; };
    for (int y = 0; y < std::min(radius, p.height); ++y)
        addBytes(sums.data(), row(y), rowBytes);
    for (int y = 0; y < p.height; ++y) {
        const std::uint8_t* entering = y + radius < p.height ? row(y + radius) : nullptr;
        // Row y - radius leaves after this row's average; its original bytes
        // are in the ring unless it is this very row (radius 0 is not used).
        const std::uint8_t* leaving = y - radius >= 0 ? kept(y - radius) : nullptr;
        slideRow(sums.data(), entering, leaving, row(y), kept(y), rowBytes, inverse);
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
        if (radiusX > 0) {
            if (plane.channels == 4)
                blurRows<4>(plane, radiusX, scratch);
            else if (plane.channels == 1)
                blurRows<1>(plane, radiusX, scratch);
        }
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
