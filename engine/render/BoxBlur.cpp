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

// Kernels too large for 16-bit sums round their averages with a float
// reciprocal of the (odd) kernel size: its error stays far below the
// distance from any average to the nearest half, so the result equals the
// exact rounding, and float loops vectorise.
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

// Kernels up to this size keep their sums in 16 bits (255 * 255 plus half
// a kernel fits), twice as many to a register. Their averages are rounded by
// a multiply-high, which may land one above the exact rounding but never
// below it, and keeps the order of values (colour never passes alpha).
constexpr int MaxShortKernel = 255;

std::uint8_t shortAverage(std::uint32_t sum, std::uint32_t magic, std::uint32_t halfKernel)
{
    return std::uint8_t(std::min<std::uint32_t>(((sum + halfKernel) * magic) >> 16, 255));
}

// slideRow with 16-bit sums.
void slideRowShort(std::uint16_t* sums, const std::uint8_t* entering, const std::uint8_t* leaving,
                   std::uint8_t* out, std::uint8_t* keep, std::size_t n, std::uint16_t magic, std::uint16_t halfKernel)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i scale = _mm_set1_epi16(short(magic));
    const __m128i half = _mm_set1_epi16(short(halfKernel));
    for (; i + 16 <= n; i += 16) {
        __m128i inLow = zero, inHigh = zero, outLow = zero, outHigh = zero;
        if (entering) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entering + i));
            inLow = _mm_unpacklo_epi8(bytes, zero);
            inHigh = _mm_unpackhi_epi8(bytes, zero);
        }
        if (leaving) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(leaving + i));
            outLow = _mm_unpacklo_epi8(bytes, zero);
            outHigh = _mm_unpackhi_epi8(bytes, zero);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(keep + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i)));
        auto* low = reinterpret_cast<__m128i*>(sums + i);
        auto* high = reinterpret_cast<__m128i*>(sums + i + 8);
        const __m128i sumLow = _mm_add_epi16(_mm_loadu_si128(low), inLow);
        const __m128i sumHigh = _mm_add_epi16(_mm_loadu_si128(high), inHigh);
        const __m128i averageLow = _mm_mulhi_epu16(_mm_add_epi16(sumLow, half), scale);
        const __m128i averageHigh = _mm_mulhi_epu16(_mm_add_epi16(sumHigh, half), scale);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(averageLow, averageHigh));
        _mm_storeu_si128(low, _mm_sub_epi16(sumLow, outLow));
        _mm_storeu_si128(high, _mm_sub_epi16(sumHigh, outHigh));
    }
#endif
    for (; i < n; ++i) {
        const std::uint16_t sum = std::uint16_t(sums[i] + (entering ? entering[i] : 0));
        keep[i] = out[i];
        out[i] = shortAverage(sum, magic, halfKernel);
        sums[i] = std::uint16_t(sum - (leaving ? leaving[i] : 0));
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
    auto row = [&](int y) { return p.data + std::ptrdiff_t(y) * p.stride; };
    auto kept = [&](int y) { return ring.data() + std::size_t(y % ringRows) * rowBytes; };
    if (kernel <= MaxShortKernel) {
        std::vector<std::uint16_t> sums(rowBytes, 0);
        const auto magic = std::uint16_t(((1u << 16) + unsigned(kernel) - 1) / unsigned(kernel));
        const auto halfKernel = std::uint16_t(kernel / 2);
        for (int y = 0; y < std::min(radius, p.height); ++y) {
            const std::uint8_t* in = row(y);
            for (std::size_t i = 0; i < rowBytes; ++i)
                sums[i] = std::uint16_t(sums[i] + in[i]);
        }
        for (int y = 0; y < p.height; ++y) {
            const std::uint8_t* entering = y + radius < p.height ? row(y + radius) : nullptr;
            const std::uint8_t* leaving = y - radius >= 0 ? kept(y - radius) : nullptr;
            slideRowShort(sums.data(), entering, leaving, row(y), kept(y), rowBytes, magic, halfKernel);
        }
        return;
    }
    std::vector<std::int32_t> sums(rowBytes, 0);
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

// The horizontal passes, a row at a time while it stays in cache. Each pass
// copies the row between 'radius' transparent pixels on either side, so
// that every step of the running sum takes in one pixel and gives up one
// without a test for the edges, and writes the averages back to the row.
class RowBlur {
public:
    RowBlur(int width, int channels, int radius)
        : m_width(width), m_channels(channels), m_radius(radius), m_inverse(reciprocal(2 * radius + 1)),
          m_padded(std::size_t(width + 2 * radius) * channels, 0)
    {
    }

    void blur(std::uint8_t* row, int passes)
    {
        for (int pass = 0; pass < passes; ++pass) {
            std::memcpy(m_padded.data() + std::size_t(m_radius) * m_channels, row, std::size_t(m_width) * m_channels);
            if (m_channels == 4)
                pixelsPass(row);
            else
                bytesPass(row);
        }
    }

private:
    // Pixel x of the row is at x + radius in the padded copy: the sum for x
    // runs over padded [x, x + 2 * radius].
    void bytesPass(std::uint8_t* row) const
    {
        const std::uint8_t* in = m_padded.data();
        std::int32_t sum = 0;
        for (int i = 0; i < 2 * m_radius; ++i)
            sum += in[i];
        for (int x = 0; x < m_width; ++x) {
            sum += in[x + 2 * m_radius];
            row[x] = average(sum, m_inverse);
            sum -= in[x];
        }
    }

    // Four channels summed side by side in one register.
    void pixelsPass(std::uint8_t* row) const
    {
        const std::uint8_t* in = m_padded.data();
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128 scale = _mm_set1_ps(m_inverse);
        const __m128 half = _mm_set1_ps(0.5f);
        auto widen = [&zero](const std::uint8_t* pixel) {
            std::int32_t bytes;
            std::memcpy(&bytes, pixel, 4);
            return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
        };
        __m128i sum = zero;
        for (int i = 0; i < 2 * m_radius; ++i)
            sum = _mm_add_epi32(sum, widen(in + 4 * i));
        for (int x = 0; x < m_width; ++x) {
            sum = _mm_add_epi32(sum, widen(in + 4 * (x + 2 * m_radius)));
            const __m128i values = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(sum), scale), half));
            const __m128i narrowed = _mm_packs_epi32(values, values);
            const std::int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(narrowed, narrowed));
            std::memcpy(row + 4 * x, &bytes, 4);
            sum = _mm_sub_epi32(sum, widen(in + 4 * x));
        }
#else
        std::int32_t sum[4] = {};
        for (int i = 0; i < 2 * m_radius; ++i)
            for (int ch = 0; ch < 4; ++ch)
                sum[ch] += in[4 * i + ch];
        for (int x = 0; x < m_width; ++x) {
            for (int ch = 0; ch < 4; ++ch) {
                sum[ch] += in[4 * (x + 2 * m_radius) + ch];
                row[4 * x + ch] = average(sum[ch], m_inverse);
                sum[ch] -= in[4 * x + ch];
            }
        }
#endif
    }

    int m_width;
    int m_channels;
    int m_radius;
    float m_inverse;
    std::vector<std::uint8_t> m_padded;
};

} // namespace

void boxBlur(const PixelPlane& plane, int radiusX, int radiusY, int passes)
{
    if (!plane.data || plane.width <= 0 || plane.height <= 0)
        return;
    // Box blurs along the two axes commute, so all horizontal passes run
    // first, row by row, then the vertical ones over the whole plane.
    if (radiusX > 0 && passes > 0) {
        RowBlur rows(plane.width, plane.channels, radiusX);
        for (int y = 0; y < plane.height; ++y)
            rows.blur(plane.data + std::ptrdiff_t(y) * plane.stride, passes);
    }
    std::vector<std::uint8_t> ring;
    if (radiusY > 0)
        for (int pass = 0; pass < passes; ++pass)
            blurColumns(plane, radiusY, ring);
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
