/*
 * Serializes a FilterList the same way the engine reads one. It writes a count byte, then for each
 * filter its variant index as the filter id byte, followed by a body chosen by overload on the
 * alternative's type. The id is therefore the alternative's position in the variant, so the
 * variant order fixes the bytes. Multi-byte values are little-endian, and fractional fields use
 * 16.16 or 8.8 fixed point.
 */
#pragma once

// Encodes filter values as a FILTERLIST (count byte included) for fixture
// movies, the mirror of the engine's reader. Header-only so that only tests
// that link the engine model see the engine types.

#include "model/Filter.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace florvane::test {

class FilterBytes {
public:
    // Both the count and the variant index are cut to one byte, so 256 filters would write a count
    // of 0. Each alternative must convert to one of the body overloads.
    static std::vector<std::uint8_t> list(const engine::model::FilterList& filters)
    {
        FilterBytes w;
        w.u8(std::uint8_t(filters.size()));
        for (const auto& filter : filters) {
            w.u8(std::uint8_t(filter.index()));
            std::visit([&w](const auto& f) { w.body(f); }, filter);
        }
        return w.m_out;
    }

private:
    std::vector<std::uint8_t> m_out;

    void u8(std::uint8_t v) { m_out.push_back(v); }
    void u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            u8(std::uint8_t(v >> (8 * i)));
    }
    // 16.16 fixed through int32, so negatives become two's complement. For example, 4.5 becomes
    // 0x00048000 and is written 00 80 04 00.
    void fixed16(double v) { u32(std::uint32_t(std::int32_t(std::lround(v * 65536.0)))); }
    // 8.8 fixed, low byte first. For example, 1.5 becomes 384 = 0x0180 and is written 80 01.
    void fixed8(double v)
    {
        const auto bits = std::uint16_t(std::int16_t(std::lround(v * 256.0)));
        u8(std::uint8_t(bits));
        u8(std::uint8_t(bits >> 8));
    }
    void float32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
    void rgba(engine::model::Rgba c)
    {
        u8(c.r);
        u8(c.g);
        u8(c.b);
        u8(c.a);
    }
    // Inner, knockout and composite take the top three bits. Passes keep only their low five bits,
    // so 32 passes would write 0.
    void flags(bool inner, bool knockout, bool composite, int passes)
    {
        u8(std::uint8_t((inner ? 0x80 : 0) | (knockout ? 0x40 : 0) | (composite ? 0x20 : 0) | (passes & 0x1F)));
    }
    // Gradient and bevel layouts add onTop at 0x10, which leaves passes only four bits (0..15).
    void flags(bool inner, bool knockout, bool composite, bool onTop, int passes)
    {
        u8(std::uint8_t((inner ? 0x80 : 0) | (knockout ? 0x40 : 0) | (composite ? 0x20 : 0) | (onTop ? 0x10 : 0)
                        | (passes & 0x0F)));
    }

    void body(const engine::model::DropShadowFilter& f)
    {
        rgba(f.color);
        fixed16(f.blurX);
        fixed16(f.blurY);
        fixed16(f.angle);
        fixed16(f.distance);
        fixed8(f.strength);
        flags(f.inner, f.knockout, f.compositeSource, f.passes);
    }
    void body(const engine::model::BlurFilter& f)
    {
        fixed16(f.blurX);
        fixed16(f.blurY);
        // Blur passes sit in the top five bits with the low three zero. The byte cast drops
        // anything above 31.
        u8(std::uint8_t(f.passes << 3));
    }
    void body(const engine::model::GlowFilter& f)
    {
        rgba(f.color);
        fixed16(f.blurX);
        fixed16(f.blurY);
        fixed8(f.strength);
        flags(f.inner, f.knockout, f.compositeSource, f.passes);
    }
    void body(const engine::model::BevelFilter& f)
    {
        rgba(f.shadowColor);
        rgba(f.highlightColor);
        fixed16(f.blurX);
        fixed16(f.blurY);
        fixed16(f.angle);
        fixed16(f.distance);
        fixed8(f.strength);
        flags(f.inner, f.knockout, f.compositeSource, f.onTop, f.passes);
    }
    void body(const engine::model::GradientFilterFields& f)
    {
        // Colours and ratios are written as two separate runs of stops.size() entries, not
        // interleaved per stop. Stop counts above 255 wrap.
        u8(std::uint8_t(f.stops.size()));
        for (const auto& stop : f.stops)
            rgba(stop.color);
        for (const auto& stop : f.stops)
            u8(stop.ratio);
        fixed16(f.blurX);
        fixed16(f.blurY);
        fixed16(f.angle);
        fixed16(f.distance);
        fixed8(f.strength);
        flags(f.inner, f.knockout, f.compositeSource, f.onTop, f.passes);
    }
    void body(const engine::model::ConvolutionFilter& f)
    {
        u8(std::uint8_t(f.columns));
        u8(std::uint8_t(f.rows));
        // Divisor, bias and matrix cells are raw IEEE single floats taken bit for bit.
        float32(f.divisor);
        float32(f.bias);
        for (float cell : f.matrix)
            float32(cell);
        rgba(f.defaultColor);
        // Clamp is bit 1 and preserveAlpha bit 0, with the upper six bits zero.
        u8(std::uint8_t((f.clamp ? 0x02 : 0) | (f.preserveAlpha ? 0x01 : 0)));
    }
    void body(const engine::model::ColorMatrixFilter& f)
    {
        // The matrix cells are written in stored order, with no count.
        for (float cell : f.matrix)
            float32(cell);
    }
};

} // namespace florvane::test
