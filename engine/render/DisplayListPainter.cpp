#include "DisplayListPainter.h"

#include "FillBrush.h"
#include "StrokePen.h"
#include "timeline/Instance.h"

#include <QPainter>

namespace engine::render {

namespace {

// Deeper than the timeline ever builds; a guard, not a limit anyone meets.
constexpr int MaxLevels = 128;

// Nothing under a transform that takes every alpha to zero can show.
bool hidesEverything(const model::ColorTransform& cx)
{
    return cx.alphaMultiply <= 0 && cx.alphaAdd <= 0;
}

} // namespace

DisplayListPainter::DisplayListPainter(QPainter& painter, const QRectF& visible, double stageScale)
    : m_painter(painter), m_visible(visible), m_stageScale(stageScale)
{
}

void DisplayListPainter::paint(const timeline::DisplayList& list, const QTransform& toDevice,
                               const model::ColorTransform& cx)
{
    paintList(list, toDevice, cx, 0);
}

void DisplayListPainter::paintList(const timeline::DisplayList& list, const QTransform& toDevice,
                                   const model::ColorTransform& cx, int level)
{
    if (level > MaxLevels)
        return;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const timeline::Instance& instance = list.instanceAt(i);
        // Masks are not drawn as content; what they clip is drawn unclipped
        // until masking is supported.
        if (instance.clipDepth != 0 || !instance.character)
            continue;
        const model::ColorTransform instanceCx = instance.colorTransform.combinedWith(cx);
        if (hidesEverything(instanceCx))
            continue;
        const QTransform instanceToDevice = instance.matrix * toDevice;
        switch (instance.character->kind) {
        case model::CharacterKind::Shape:
            paintShape(static_cast<const model::Shape&>(*instance.character), instanceToDevice, instanceCx);
            break;
        case model::CharacterKind::Sprite:
            paintList(instance.nested.displayList, instanceToDevice, instanceCx, level + 1);
            break;
        default:
            // Other kinds are drawn once their renderers exist.
            break;
        }
    }
}

void DisplayListPainter::paintShape(const model::Shape& shape, const QTransform& toDevice,
                                    const model::ColorTransform& cx)
{
    // Bounds already include stroke widths; a pixel of slack covers hairlines
    // widened to one device pixel.
    if (!shape.bounds.isNull() && !toDevice.mapRect(shape.bounds).adjusted(-2, -2, 2, 2).intersects(m_visible))
        return;
    m_painter.setTransform(toDevice);
    for (const model::ShapeLayer& layer : shape.layers) {
        for (const model::FillPath& fill : layer.fills) {
            if (std::optional<QBrush> brush = fillBrush(fill.style, cx))
                m_painter.fillPath(fill.path, *brush);
        }
        for (const model::StrokePath& stroke : layer.strokes) {
            if (std::optional<QPen> pen = strokePen(stroke.style, cx, toDevice, m_stageScale))
                m_painter.strokePath(stroke.path, *pen);
        }
    }
}

} // namespace engine::render
