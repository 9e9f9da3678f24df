#pragma once

#include "Color.h"
#include "io/FilterKind.h"

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

namespace engine::model {

// The alternatives of Filter are in the order of io::FilterKind, the filter
// ids of the file, so a filter's index is its kind.
using io::FilterKind;

// Blur amounts and distances are in stage pixels as the author saw them;
// angles are radians (0 points right, growing clockwise in stage space).
// Strength is a plain factor (1 leaves the blurred alpha as it is).

struct DropShadowFilter {
    Rgba color;
    double blurX = 0;
    double blurY = 0;
    double angle = 0;
    double distance = 0;
    double strength = 1;
    bool inner = false;
    bool knockout = false;
    bool compositeSource = true;
    int passes = 1;

    friend bool operator==(const DropShadowFilter&, const DropShadowFilter&) = default;
};

struct BlurFilter {
    double blurX = 0;
    double blurY = 0;
    int passes = 1;

    friend bool operator==(const BlurFilter&, const BlurFilter&) = default;
};

struct GlowFilter {
    Rgba color;
    double blurX = 0;
    double blurY = 0;
    double strength = 1;
    bool inner = false;
    bool knockout = false;
    bool compositeSource = true;
    int passes = 1;

    friend bool operator==(const GlowFilter&, const GlowFilter&) = default;
};

struct BevelFilter {
    Rgba shadowColor;
    Rgba highlightColor;
    double blurX = 0;
    double blurY = 0;
    double angle = 0;
    double distance = 0;
    double strength = 1;
    bool inner = false;
    bool knockout = false;
    bool compositeSource = true;
    bool onTop = false;
    int passes = 1;

    friend bool operator==(const BevelFilter&, const BevelFilter&) = default;
};

// Gradient glow and gradient bevel share one layout; they differ in how the
// blurred alpha is looked up in the gradient.
struct GradientFilterFields {
    std::vector<GradientStop> stops;
    double blurX = 0;
    double blurY = 0;
    double angle = 0;
    double distance = 0;
    double strength = 1;
    bool inner = false;
    bool knockout = false;
    bool compositeSource = true;
    bool onTop = false;
    int passes = 1;

    friend bool operator==(const GradientFilterFields&, const GradientFilterFields&) = default;
};

struct GradientGlowFilter : GradientFilterFields {
    friend bool operator==(const GradientGlowFilter&, const GradientGlowFilter&) = default;
};

struct GradientBevelFilter : GradientFilterFields {
    friend bool operator==(const GradientBevelFilter&, const GradientBevelFilter&) = default;
};

struct ConvolutionFilter {
    int columns = 0;
    int rows = 0;
    float divisor = 1;
    float bias = 0;
    std::vector<float> matrix; // rows * columns, row by row
    Rgba defaultColor{0, 0, 0, 0};
    bool clamp = true;
    bool preserveAlpha = true;

    friend bool operator==(const ConvolutionFilter&, const ConvolutionFilter&) = default;
};

// Rows R, G, B, A; columns R, G, B, A and an offset in colour units (0..255),
// applied to colour that is not premultiplied.
struct ColorMatrixFilter {
    std::array<float, 20> matrix{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};

    friend bool operator==(const ColorMatrixFilter&, const ColorMatrixFilter&) = default;
};

using Filter = std::variant<DropShadowFilter, BlurFilter, GlowFilter, BevelFilter, GradientGlowFilter,
                            ConvolutionFilter, ColorMatrixFilter, GradientBevelFilter>;

// Applied in order: each filter takes the previous one's output.
using FilterList = std::vector<Filter>;

inline FilterKind kindOf(const Filter& filter)
{
    return static_cast<FilterKind>(filter.index());
}

} // namespace engine::model
