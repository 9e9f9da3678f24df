#pragma once

#include "Character.h"
#include "Shape.h"
#include "ShapeEdge.h"

#include <QRectF>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace engine::model {

struct MorphGradientStop {
    std::uint8_t startRatio = 0;
    std::uint8_t endRatio = 0;
    Rgba startColor;
    Rgba endColor;
};

// A fill at both ends of the morph; in-between fills are blended from them.
struct MorphFillStyle {
    FillKind kind = FillKind::Solid;
    Rgba startColor;
    Rgba endColor;
    QTransform startMatrix;
    QTransform endMatrix;
    SpreadMode spread = SpreadMode::Pad;
    InterpolationMode interpolation = InterpolationMode::Normal;
    std::vector<MorphGradientStop> stops;
    double startFocalPoint = 0.0;
    double endFocalPoint = 0.0;
    std::uint16_t bitmapId = 0;
    bool bitmapRepeats = true;
    bool bitmapSmoothed = true;

    // 't' runs from 0 (start) to 1 (end).
    FillStyle at(double t) const;
};

struct MorphLineStyle {
    std::uint16_t startWidth = 0;
    std::uint16_t endWidth = 0;
    Rgba startColor;
    Rgba endColor;
    LineStyle fixed; // caps, joins and scaling flags, which do not morph
    std::optional<MorphFillStyle> fill;

    LineStyle at(double t) const;
};

// DefineMorphShape and DefineMorphShape2: two edge lists paired edge by edge
// under one set of style selections.
class MorphShape : public Character {
public:
    explicit MorphShape(std::uint16_t characterId) : Character(characterId, CharacterKind::MorphShape) {}

    QRectF startBounds;
    QRectF endBounds;
    std::vector<MorphFillStyle> fills;
    std::vector<MorphLineStyle> lines;
    // Same length; startEdges carry the style selections. Edges that select
    // no style are kept so that the pairing by position holds.
    std::vector<ShapeEdge> startEdges;
    std::vector<ShapeEdge> endEdges;

    // The shape at a placement's ratio (0 = start, 65535 = end), built anew
    // on every call; drawing keeps the ratios it shows in its own cache.
    std::shared_ptr<const Shape> build(std::uint16_t ratio) const;
};

} // namespace engine::model
