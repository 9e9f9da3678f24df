#pragma once

#include <cstdint>

namespace engine::model {

// A colour as stored in the file: not premultiplied.
struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// One colour of a gradient, in fills and in gradient filters.
struct GradientStop {
    std::uint8_t ratio = 0; // 0..255 along the gradient
    Rgba color;

    friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

// Multiply terms are 8.8 fixed point (256 is 1.0); add terms are colour units.
struct ColorTransform {
    int redMultiply = 256;
    int greenMultiply = 256;
    int blueMultiply = 256;
    int alphaMultiply = 256;
    int redAdd = 0;
    int greenAdd = 0;
    int blueAdd = 0;
    int alphaAdd = 0;

    bool isIdentity() const { return *this == ColorTransform{}; }
    Rgba apply(Rgba c) const;
    // This transform followed by the parent's, without clamping in between.
    ColorTransform combinedWith(const ColorTransform& parent) const;

    friend bool operator==(const ColorTransform&, const ColorTransform&) = default;
};

} // namespace engine::model
