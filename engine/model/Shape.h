#pragma once

#include "Character.h"
#include "Color.h"

#include <QPainterPath>
#include <QRectF>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace engine::model {

enum class SpreadMode { Pad, Reflect, Repeat };
enum class InterpolationMode { Normal, LinearRgb };

struct Gradient {
    SpreadMode spread = SpreadMode::Pad;
    InterpolationMode interpolation = InterpolationMode::Normal;
    std::vector<GradientStop> stops;
    double focalPoint = 0.0; // -1..1, focal gradients only
};

enum class FillKind { Solid, LinearGradient, RadialGradient, FocalGradient, Bitmap };

struct FillStyle {
    FillKind kind = FillKind::Solid;
    Rgba color;                 // Solid
    QTransform matrix;          // gradient square or bitmap pixels -> shape twips
    Gradient gradient;          // gradient kinds
    std::uint16_t bitmapId = 0; // Bitmap
    bool bitmapRepeats = true;
    bool bitmapSmoothed = true;
};

enum class CapStyle { Round, None, Square };
enum class JoinStyle { Round, Bevel, Miter };

struct LineStyle {
    std::uint16_t width = 0; // twips; 0 is a hairline
    Rgba color;
    CapStyle startCap = CapStyle::Round;
    CapStyle endCap = CapStyle::Round;
    JoinStyle join = JoinStyle::Round;
    double miterLimitFactor = 3.0;
    bool noHorizontalScale = false;
    bool noVerticalScale = false;
    bool pixelHinting = false;
    bool noClose = false;
    std::optional<FillStyle> fill; // a stroke painted with a fill style
};

// One fill style's closed contours, in twips.
struct FillPath {
    FillStyle style;
    QPainterPath path;
};

// One line style's edges joined into sub-paths, in twips.
struct StrokePath {
    LineStyle style;
    QPainterPath path;
};

// A style group: the paths between two new-style records, painted fills
// first, then strokes.
struct ShapeLayer {
    std::vector<FillPath> fills;
    std::vector<StrokePath> strokes;
};

struct Shape : Character {
    explicit Shape(std::uint16_t characterId) : Character(characterId, CharacterKind::Shape) {}

    QRectF bounds; // twips
    bool nonZeroWinding = false;
    std::vector<ShapeLayer> layers;
};

} // namespace engine::model
