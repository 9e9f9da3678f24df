/*
 * Computes an instance's content rectangle in its own twip space, choosing by character kind.
 * Shapes, text and video use their stored bounds, and edit fields use their current look. A morph
 * interpolates its start and end bounds by the placement ratio, and a bitmap scales its pixel size
 * to twips. For sprites and buttons, the function unites any scripted drawing with each non-mask
 * child's bounds, found by recursion and mapped through that child's matrix. Any other kind, or an
 * instance with no character, gives an empty rectangle.
 */
#include "ClipGeometry.h"

#include "model/Bitmap.h"
#include "model/EditText.h"
#include "model/MorphShape.h"
#include "model/Shape.h"
#include "model/Text.h"
#include "model/VideoStream.h"
#include "timeline/Instance.h"

namespace engine::script {

namespace {

// A bitmap's pixels are this many twips wide, as the renderer draws them.
constexpr double kTwipsPerPixel = 20.0;

} // namespace

QRectF contentBounds(const timeline::Instance& instance)
{
    const model::Character* character = instance.character.get();
    if (!character)
        return {};
    switch (character->kind) {
    case model::CharacterKind::Shape:
        return static_cast<const model::Shape&>(*character).bounds;
    case model::CharacterKind::MorphShape: {
        const auto& morph = static_cast<const model::MorphShape&>(*character);
        // Ratio runs from 0 to 65535: 0 gives the start bounds, 65535 the end bounds, and 32768
        // gives t ≈ 0.5, halfway between each pair of corners.
        const double t = instance.placement.ratio / 65535.0;
        const QRectF& a = morph.startBounds;
        const QRectF& b = morph.endBounds;
        return QRectF(QPointF(a.left() + (b.left() - a.left()) * t, a.top() + (b.top() - a.top()) * t),
                      QPointF(a.right() + (b.right() - a.right()) * t, a.bottom() + (b.bottom() - a.bottom()) * t));
    }
    case model::CharacterKind::Text:
        return static_cast<const model::Text&>(*character).bounds;
    case model::CharacterKind::EditText:
        return timeline::fieldLook(instance)->bounds;
    case model::CharacterKind::Video:
        return static_cast<const model::VideoStream&>(*character).bounds();
    case model::CharacterKind::Bitmap: {
        const QSize pixels = static_cast<const model::Bitmap&>(*character).image().size();
        // A 100×50 pixel bitmap gives a 2000×1000 twip rectangle at the origin.
        return QRectF(0, 0, pixels.width() * kTwipsPerPixel, pixels.height() * kTwipsPerPixel);
    }
    case model::CharacterKind::Sprite:
    case model::CharacterKind::Button: {
        QRectF united;
        if (const auto& drawing = instance.runtime.drawing; drawing && !drawing->empty())
            united = drawing->shape()->bounds;
        const timeline::DisplayList& list = instance.nested.displayList;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const timeline::Instance& child = list.instanceAt(i);
            if (child.placement.clipDepth)
                continue; // masks bound what shows, not the content
            const QRectF local = contentBounds(child);
            // A child with no content adds nothing; the first child with content becomes the union
            // directly, and later ones are united with it.
            if (!local.isNull())
                united = united.isNull() ? child.placement.matrix.mapRect(local)
                                         : united.united(child.placement.matrix.mapRect(local));
        }
        return united;
    }
    default:
        return {};
    }
}

} // namespace engine::script
