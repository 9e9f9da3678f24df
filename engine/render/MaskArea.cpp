/*
 * Builds the device-space outline that an instance covers when it acts as a mask. maskArea starts
 * a recursive walk at level 0. addInstance puts each placement matrix in front of the parent's
 * transform and then acts on the character kind: shapes and morphs add their fill paths, text adds
 * its glyph outlines, bitmaps add their placed rectangle, and sprites add their own drawing plus
 * each child that is not itself a mask. Every piece goes through unite, so the result is one path
 * whose overlaps stay filled.
 */
#include "MaskArea.h"

#include "BitmapFill.h"
#include "RenderCache.h"
#include "model/Bitmap.h"
#include "model/MorphShape.h"
#include "model/Shape.h"
#include "model/Text.h"

namespace engine::render {
namespace {

// This is the deepest nesting that is followed. A sprite chain past it adds nothing more, which
// bounds the recursion however deep the sprites nest.
constexpr int MaxLevels = 128;

// Separate pieces are joined by a real union: each keeps its own fill rule,
// so simply appending them would cut holes where they overlap.
void unite(QPainterPath& area, const QPainterPath& piece)
{
    if (piece.isEmpty())
        return;
    // An empty area takes the piece as it is, which spares a union with nothing.
    area = area.isEmpty() ? piece : area.united(piece);
}

void addShape(QPainterPath& area, const model::Shape& shape, const QTransform& toDevice)
{
    for (const model::ShapeLayer& layer : shape.layers()) {
        for (const model::FillPath& fill : layer.fills)
            unite(area, toDevice.map(fill.path));
    }
}

// Glyphs of static text rarely overlap, so they are gathered into one path
// and united once rather than glyph by glyph.
void addText(QPainterPath& area, const model::Text& text, const QTransform& toDevice)
{
    const QTransform textToDevice = text.matrix * toDevice;
    QPainterPath glyphs;
    for (const model::TextRun& run : text.runs) {
        if (!run.font || run.font->emSize <= 0)
            continue;
        // Outlines are in em units. For example, a run 240 units high in a font with an em of 1024
        // scales each glyph by about 0.234.
        const double scale = run.height / run.font->emSize;
        for (const model::PlacedGlyph& placed : run.glyphs) {
            // Glyph indices outside the font's glyph table are skipped instead of looked up.
            if (placed.index < run.font->glyphs.size()) {
                // Each glyph is scaled, moved to its x on the run's baseline y, then taken through
                // the text's own matrix and on to the device.
                const QTransform glyphToDevice = QTransform(scale, 0, 0, scale, placed.x, run.y) * textToDevice;
                const QPainterPath& outline = run.font->outline(placed.index);
                glyphs.setFillRule(outline.fillRule());
                glyphs.addPath(glyphToDevice.map(outline));
            }
        }
    }
    unite(area, glyphs);
}

void addInstance(QPainterPath& area, const timeline::Instance& instance, const QTransform& toDevice, int level,
                 RenderCache& cache)
{
    if (!instance.character || level > MaxLevels)
        return;
    const QTransform instanceToDevice = instance.placement.matrix * toDevice;
    switch (instance.character->kind) {
    case model::CharacterKind::Shape:
        addShape(area, static_cast<const model::Shape&>(*instance.character), instanceToDevice);
        break;
    case model::CharacterKind::MorphShape:
        // The morph's shape at the placement's ratio comes from the cache, so a tween does not
        // rebuild it for every mask pass.
        addShape(area,
                 *cache.morphShape(static_cast<const model::MorphShape&>(*instance.character),
                                   instance.placement.ratio),
                 instanceToDevice);
        break;
    case model::CharacterKind::Text:
        addText(area, static_cast<const model::Text&>(*instance.character), instanceToDevice);
        break;
    case model::CharacterKind::Bitmap: {
        QPainterPath rect;
        rect.addRect(placedBitmapRect(static_cast<const model::Bitmap&>(*instance.character), cache));
        unite(area, instanceToDevice.map(rect));
        break;
    }
    case model::CharacterKind::Sprite: {
        // A shape that a script drew into the sprite is added before the sprite's children.
        if (const auto& drawing = instance.runtime.drawing; drawing && !drawing->empty())
            addShape(area, *drawing->shape(), instanceToDevice);
        const timeline::DisplayList& list = instance.nested.displayList;
        for (std::size_t i = 0; i < list.size(); ++i) {
            // A mask inside the mask sprite shapes nothing of the outer mask.
            if (list.instanceAt(i).placement.clipDepth == 0)
                addInstance(area, list.instanceAt(i), instanceToDevice, level + 1, cache);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

QPainterPath maskArea(const timeline::Instance& instance, const QTransform& toDevice, RenderCache& cache)
{
    QPainterPath area;
    addInstance(area, instance, toDevice, 0, cache);
    return area;
}

} // namespace engine::render
