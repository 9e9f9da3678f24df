#pragma once

#include "Character.h"
#include "Color.h"
#include "LazyValue.h"

#include <QPainterPath>
#include <QRectF>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace engine::model {

class Bitmap;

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
    // A bitmap of the fill's own, for fills scripts make; null: 'bitmapId'.
    std::shared_ptr<const Bitmap> ownBitmap;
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
    using Layers = std::vector<ShapeLayer>;

    // Layers built by 'build' on first use (a movie's shapes keep their
    // record bytes until drawn), or none until setLayers.
    explicit Shape(std::uint16_t characterId, LazyValue<Layers>::Build build = {})
        : Character(characterId, CharacterKind::Shape), layers_(std::move(build)) {}

    QRectF bounds; // twips
    bool nonZeroWinding = false;

    const Layers& layers() const { return layers_.get(); }
    // Shapes made by hand (tests, tools) fill their layers in before sharing.
    Layers& layers() { return layers_.edit(); }
    // What building the layers found wrong; builds them if need be.
    const std::vector<std::string>& layerProblems() const { return layers_.problems(); }

private:
    LazyValue<Layers> layers_;
};

} // namespace engine::model
