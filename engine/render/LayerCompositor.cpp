#include "LayerCompositor.h"

#include "io/FilterKind.h"

#include <QPainter>

#include <optional>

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
    // Not done natively: drawn normally for now.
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
    const std::optional<QPainter::CompositionMode> mode
        = painterMode(io::blendModeFromStored(placement.blendMode), inLayer);
    if (!mode)
        return;
    painter.save();
    painter.resetTransform();
    painter.setCompositionMode(*mode);
    painter.drawImage(topLeft, layer);
    painter.restore();
}

} // namespace engine::render
