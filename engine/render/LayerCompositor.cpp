#include "LayerCompositor.h"

#include "BlendMode.h"
#include "io/FilterKind.h"

#include <QPainter>
#include <QRegion>

#include <optional>
#include <utility>

namespace engine::render {

namespace {

using io::BlendMode;

// The blend modes the painter does natively, on premultiplied colour.
std::optional<QPainter::CompositionMode> painterMode(BlendMode mode, bool inLayer)
{
    switch (mode) {
    case BlendMode::Normal:
    case BlendMode::Layer: return QPainter::CompositionMode_SourceOver;
    case BlendMode::Multiply: return QPainter::CompositionMode_Multiply;
    case BlendMode::Screen: return QPainter::CompositionMode_Screen;
    case BlendMode::Lighten: return QPainter::CompositionMode_Lighten;
    case BlendMode::Darken: return QPainter::CompositionMode_Darken;
    case BlendMode::Difference: return QPainter::CompositionMode_Difference;
    case BlendMode::Add: return QPainter::CompositionMode_Plus;
    case BlendMode::Overlay: return QPainter::CompositionMode_Overlay;
    case BlendMode::Hardlight: return QPainter::CompositionMode_HardLight;
    case BlendMode::Alpha:
        if (!inLayer)
            return std::nullopt;
        return QPainter::CompositionMode_DestinationIn;
    case BlendMode::Erase:
        if (!inLayer)
            return std::nullopt;
        return QPainter::CompositionMode_DestinationOut;
    case BlendMode::Subtract:
    case BlendMode::Invert: break;
    }
    // Not done natively: see compositeLayer.
    return QPainter::CompositionMode_SourceOver;
}

} // namespace

bool needsLayer(const model::Placement& placement)
{
    return io::blendModeFromStored(placement.blendMode) != BlendMode::Normal;
}

void compositeLayer(QPainter& painter, const QImage& layer, QPoint topLeft, const model::Placement& placement,
                    bool inLayer)
{
    const BlendMode blend = io::blendModeFromStored(placement.blendMode);
    const std::optional<QPainter::CompositionMode> mode = painterMode(blend, inLayer);
    if (!mode)
        return;
    painter.save();
    painter.resetTransform();
    QImage* target = painter.device() && painter.device()->devType() == QInternal::Image
        ? static_cast<QImage*>(painter.device())
        : nullptr;
    const QRect area(topLeft, layer.size());
    if ((blend == BlendMode::Subtract || blend == BlendMode::Invert) && target
        && target->format() == QImage::Format_ARGB32_Premultiplied) {
        // The painter has no such modes: the backdrop is read back, blended
        // and written through the painter so that its clip still holds.
        // Devices that cannot be read draw these as normal.
        QImage patch = std::as_const(*target).copy(area);
        blendImage(patch, layer, {0, 0}, blend);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(topLeft, patch);
    } else {
        painter.setCompositionMode(*mode);
        painter.drawImage(topLeft, layer);
        // Where the object has nothing, an alpha layer keeps nothing.
        if (blend == BlendMode::Alpha && target) {
            painter.setClipRegion(QRegion(target->rect()).subtracted(QRegion(area)), Qt::IntersectClip);
            painter.setCompositionMode(QPainter::CompositionMode_Clear);
            painter.fillRect(target->rect(), Qt::transparent);
        }
    }
    painter.restore();
}

} // namespace engine::render
