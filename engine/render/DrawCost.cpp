#include "DrawCost.h"

#include "RenderCache.h"
#include "io/FilterKind.h"
#include "model/EditText.h"
#include "model/MorphShape.h"
#include "model/Shape.h"
#include "model/Text.h"

#include <algorithm>
#include <cmath>

namespace engine::render {
namespace {

// Costs are in pixels filled with one solid colour. What one pixel of each
// kind of work costs against that, as measured on the raster engine.
constexpr double GradientPixel = 3.0;
constexpr double BitmapPixel = 3.0;
constexpr double StrokePixel = 0.5;
constexpr double FilterPixel = 6.0;
// Each path element and each glyph adds this many pixels' worth of work
// (an element of traced artwork costs about a microsecond, a thousand
// pixels put down; this stays on the low side).
constexpr double ElementCost = 256.0;
constexpr double GlyphCost = 400.0;
// Glyphs are filled one by one, and each row a glyph spans costs the
// rasteriser about as much as two thousand pixels put down (measured on
// runs of glyphs from a tenth to the whole of a 1080-row view).
constexpr double GlyphRowCost = 2000.0;
// A picture pays for itself when drawing costs this many times putting it
// down, and the saving is worth more than the bookkeeping.
constexpr double KeepRatio = 3.0;
constexpr double MinimumSaving = 50'000.0;
// Trees larger than this are not walked to be judged; they change too often
// to be kept anyway, and the walk would cost on every frame.
constexpr int MaxObjects = 512;

struct Estimate {
    double cost = 0;
    int objects = 0;
    bool keepable = true;
    // On a layer of its own, what blends inside blends within the layer,
    // in the picture as when drawn.
    bool isolated = false;
};

double visibleArea(const QRectF& bounds, const QTransform& toDevice, const QRectF& visible)
{
    const QRectF area = toDevice.mapRect(bounds).intersected(visible);
    return area.isEmpty() ? 0.0 : area.width() * area.height();
}

double fillWeight(model::FillKind kind)
{
    switch (kind) {
    case model::FillKind::Solid: return 1.0;
    case model::FillKind::Bitmap: return BitmapPixel;
    default: return GradientPixel;
    }
}

double shapeCost(const model::Shape& shape, const QTransform& toDevice, const QRectF& visible)
{
    const double area = visibleArea(shape.bounds, toDevice, visible);
    if (area <= 0)
        return 0;
    double cost = 0;
    for (const model::ShapeLayer& layer : shape.layers()) {
        for (const model::FillPath& fill : layer.fills)
            cost += area * fillWeight(fill.style.kind) + fill.path.elementCount() * ElementCost;
        for (const model::StrokePath& stroke : layer.strokes)
            cost += area * StrokePixel + stroke.path.elementCount() * ElementCost;
    }
    return cost;
}

double textCost(const model::Text& text, const QTransform& toDevice, const QRectF& visible)
{
    const double area = visibleArea(text.bounds, toDevice, visible);
    if (area <= 0)
        return 0;
    // Device pixels per text-space unit, up the glyphs.
    const QTransform textToDevice = text.matrix * toDevice;
    const double rowsPerUnit = std::hypot(textToDevice.m21(), textToDevice.m22());
    double cost = area;
    for (const model::TextRun& run : text.runs)
        cost += double(run.glyphs.size()) * (GlyphCost + run.height * rowsPerUnit * GlyphRowCost);
    return cost;
}

void add(const timeline::Instance& instance, const QTransform& toDevice, const QRectF& visible, RenderCache& cache,
         Estimate& estimate)
{
    if (!estimate.keepable || !instance.character || instance.runtime.hidden)
        return;
    if (++estimate.objects > MaxObjects) {
        estimate.keepable = false;
        return;
    }
    const io::BlendMode mode = io::blendModeFromStored(instance.placement.blendMode);
    if (!estimate.isolated && mode != io::BlendMode::Normal && mode != io::BlendMode::Layer) {
        estimate.keepable = false;
        return;
    }
    const double before = estimate.cost;
    switch (instance.character->kind) {
    case model::CharacterKind::Shape:
        estimate.cost += shapeCost(static_cast<const model::Shape&>(*instance.character), toDevice, visible);
        break;
    case model::CharacterKind::MorphShape:
        estimate.cost += shapeCost(*cache.morphShape(static_cast<const model::MorphShape&>(*instance.character),
                                                     instance.placement.ratio),
                                   toDevice, visible);
        break;
    case model::CharacterKind::Text:
        estimate.cost += textCost(static_cast<const model::Text&>(*instance.character), toDevice, visible);
        break;
    case model::CharacterKind::EditText: {
        const auto& field = static_cast<const model::EditText&>(*instance.character);
        estimate.cost += visibleArea(field.bounds, toDevice, visible) * 2;
        break;
    }
    case model::CharacterKind::Sprite:
    case model::CharacterKind::Button: {
        const timeline::DisplayList& list = instance.nested.displayList;
        for (std::size_t i = 0; i < list.size() && estimate.keepable; ++i) {
            const timeline::Instance& child = list.instanceAt(i);
            add(child, child.placement.matrix * toDevice, visible, cache, estimate);
        }
        break;
    }
    case model::CharacterKind::Video:
        estimate.keepable = false;
        return;
    default:
        // Bitmaps and the rest draw about as fast as their picture would.
        break;
    }
    // A filter works over everything its object drew, several times.
    if (instance.placement.hasFilters())
        estimate.cost += (estimate.cost - before) * FilterPixel;
}

} // namespace

bool worthKeeping(const timeline::Instance& instance, const QTransform& instanceToDevice, const QRect& pictureArea,
                  RenderCache& cache, Surface surface)
{
    if (pictureArea.isEmpty())
        return false;
    Estimate estimate;
    estimate.isolated = surface == Surface::OwnLayer;
    add(instance, instanceToDevice, QRectF(pictureArea), cache, estimate);
    const double pictureCost = double(pictureArea.width()) * pictureArea.height();
    return estimate.keepable && estimate.cost >= KeepRatio * pictureCost
        && estimate.cost - pictureCost >= MinimumSaving;
}

} // namespace engine::render
