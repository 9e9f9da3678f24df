#include "DisplayListPainter.h"

#include "DrawCost.h"
#include "EditTextPainter.h"
#include "TextPainter.h"
#include "BitmapFill.h"
#include "FillBrush.h"
#include "FillGeometry.h"
#include "FilterEffect.h"
#include "InstanceBounds.h"
#include "LayerCache.h"
#include "LayerCompositor.h"
#include "MaskArea.h"
#include "NineSlice.h"
#include "model/Button.h"
#include "model/Sprite.h"
#include "io/FilterKind.h"
#include "RenderCache.h"
#include "StrokePen.h"
#include "VideoPainter.h"
#include "model/Bitmap.h"
#include "model/MorphShape.h"
#include "timeline/Instance.h"
#include "timeline/LoadedMovie.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace engine::render {

namespace {

// Deeper than the timeline ever builds; a guard, not a limit anyone meets.
constexpr int MaxLevels = 128;

// Nothing under a transform that takes every alpha to zero can show.
bool hidesEverything(const model::ColorTransform& cx)
{
    return cx.alphaMultiply <= 0 && cx.alphaAdd <= 0;
}

// Terms past 128 times or 32768 units saturate every channel already;
// keeping them there lets deep nesting compose without overflowing.
model::ColorTransform bounded(model::ColorTransform cx)
{
    for (int* term : {&cx.redMultiply, &cx.greenMultiply, &cx.blueMultiply, &cx.alphaMultiply, &cx.redAdd,
                      &cx.greenAdd, &cx.blueAdd, &cx.alphaAdd})
        *term = std::clamp(*term, -32768, 32768);
    return cx;
}

// Scales multiplied down a deep tree can overflow to infinity.
bool isFinite(const QTransform& t)
{
    return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) && std::isfinite(t.m22())
        && std::isfinite(t.dx()) && std::isfinite(t.dy());
}

// Layers larger than this many pixels are refused, a guard against absurd
// transforms; what is visible is far smaller.
constexpr qint64 MaxLayerPixels = qint64(8192) * 8192;
// How much work (pixels times passes, see filterListWork) a layer may take
// at full resolution: a fixed amount (a picture of a million pixels with a
// two-pass blur), or for each pixel in view, a full view with a few wide
// blurs.
constexpr double LayerWorkBudget = 8.0 * 1024 * 1024;
constexpr double WorkPerViewPixel = 24;

// Device pixels a kept picture reaches past its object's bounds.
constexpr int KeptMargin = 4;

} // namespace

DisplayListPainter::DisplayListPainter(QPainter& painter, const QRectF& visible, double stageScale,
                                       RenderCache& cache, const model::Dictionary* characters)
    : m_painter(painter), m_visible(visible), m_stageScale(stageScale), m_cache(cache), m_characters(characters)
{
}

void DisplayListPainter::paint(const timeline::DisplayList& list, const QTransform& toDevice,
                               const model::ColorTransform& cx)
{
    auto masks = std::make_shared<ScriptMasks>();
    gatherScriptMasks(list, QTransform(), 0, *masks);
    m_scriptMasks = masks->empty() ? nullptr : std::move(masks);
    m_rootToDevice = toDevice;
    paintList(list, toDevice, cx, 0);
}

void DisplayListPainter::gatherScriptMasks(const timeline::DisplayList& list, const QTransform& toRoot, int level,
                                           ScriptMasks& out)
{
    if (level > MaxLevels)
        return;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const timeline::Instance& instance = list.instanceAt(i);
        const QTransform instanceToRoot = instance.placement.matrix * toRoot;
        if (instance.runtime.scriptMask)
            out[instance.serial] = {&instance, instanceToRoot};
        if (instance.isSprite())
            gatherScriptMasks(instance.nested.displayList, instanceToRoot, level + 1, out);
    }
}

void DisplayListPainter::paintMasked(const timeline::Instance& instance, const QTransform& instanceToDevice,
                                     const model::ColorTransform& cx, int level)
{
    const auto mask = m_scriptMasks->find(instance.runtime.maskSerial);
    if (mask == m_scriptMasks->end()) {
        paintInstance(instance, instanceToDevice, cx, level);
        return;
    }
    const ScriptMask& by = mask->second;
    m_painter.save();
    m_painter.resetTransform();
    m_painter.setClipPath(maskArea(*by.instance, by.toRoot * m_rootToDevice, m_cache), Qt::IntersectClip);
    paintInstance(instance, instanceToDevice, cx, level);
    m_painter.restore();
}

void DisplayListPainter::paintList(const timeline::DisplayList& list, const QTransform& toDevice,
                                   const model::ColorTransform& cx, int level)
{
    if (level > MaxLevels)
        return;
    // Masks in force at the current depth. A mask is not drawn; it clips the
    // objects above it up to its clip depth, and masks whose ranges overlap
    // clip together. The painter's own state stack keeps what an outer list
    // clipped in force.
    struct ActiveMask {
        timeline::Depth clipDepth;
        QPainterPath area;
    };
    std::vector<ActiveMask> masks;
    bool masksChanged = false;
    bool clipSaved = false;
    auto applyMasks = [&] {
        if (clipSaved)
            m_painter.restore();
        clipSaved = !masks.empty();
        if (clipSaved) {
            m_painter.save();
            m_painter.resetTransform();
            for (const ActiveMask& mask : masks)
                m_painter.setClipPath(mask.area, Qt::IntersectClip);
        }
        masksChanged = false;
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        const timeline::Instance& instance = list.instanceAt(i);
        const timeline::Depth depth = list.depthAt(i);
        masksChanged |= std::erase_if(masks, [depth](const ActiveMask& m) { return m.clipDepth < depth; }) > 0;
        const std::uint16_t clipDepth = instance.placement.clipDepth;
        if (clipDepth != 0) {
            if (clipDepth > depth && instance.character) {
                masks.push_back({clipDepth, maskArea(instance, toDevice, m_cache)});
                masksChanged = true;
            }
            continue;
        }
        if (!instance.character || instance.runtime.hidden || instance.runtime.scriptMask)
            continue;
        if (masksChanged)
            applyMasks();
        const model::ColorTransform instanceCx = bounded(instance.placement.colorTransform.combinedWith(cx));
        if (hidesEverything(instanceCx))
            continue;
        const QTransform instanceToDevice = instance.placement.matrix * toDevice;
        if (!isFinite(instanceToDevice))
            continue;
        if (instance.runtime.maskSerial && m_scriptMasks)
            paintMasked(instance, instanceToDevice, instanceCx, level);
        else
            paintInstance(instance, instanceToDevice, instanceCx, level);
    }
    if (clipSaved)
        m_painter.restore();
}

void DisplayListPainter::paintInstance(const timeline::Instance& instance, const QTransform& instanceToDevice,
                                       const model::ColorTransform& cx, int level)
{
    if (needsOwnLayer(instance))
        paintLayer(instance, instanceToDevice, cx, level);
    else if (!m_keepStill || !paintKept(instance, instanceToDevice, cx, level))
        paintContent(instance, instanceToDevice, cx, level);
}

bool DisplayListPainter::paintKept(const timeline::Instance& instance, const QTransform& instanceToDevice,
                                   const model::ColorTransform& cx, int level)
{
    const double reachScale = m_filters ? m_stageScale : 0.0;
    const QRectF bounds = instanceBounds(instance, instanceToDevice, m_cache, reachScale);
    if (bounds.isEmpty() || !std::isfinite(bounds.width()) || !std::isfinite(bounds.height()))
        return false;
    // The picture holds the object's part of the whole device, whatever the
    // clip of this drawing: a picture made while a few damaged areas are
    // repainted serves the full frames after it, and the picture's pixels
    // do not depend on where the repaint happened to start.
    // Authored bounds can fall short of the outlines by a few pixels. Cut
    // to the device while still in floating point: bounds of hugely scaled
    // objects do not fit in integers.
    const QRect area = bounds.marginsAdded(QMarginsF(KeptMargin, KeptMargin, KeptMargin, KeptMargin))
                           .intersected(QRectF(deviceRect()))
                           .toAlignedRect();
    const QRect needed = area.intersected(m_visible.toAlignedRect());
    if (needed.isEmpty())
        return false;
    LayerCache& pictures = m_cache.layers();
    if (const LayerCache::Picture* picture = pictures.find(instance, instanceToDevice, cx, needed)) {
        compositeLayer(m_painter, picture->image, picture->topLeft, instance.placement, m_inLayer);
        return true;
    }
    if (!worthKeeping(instance, instanceToDevice, area, m_cache))
        return false;
    // A costly drawing goes through a picture even while it changes, so that
    // the frame it is first drawn in and the frames that reuse it agree to
    // the last level; it is kept once it has held still for a frame. A
    // sprite that changes is drawn as it is instead, so that the pictures
    // of its parts still serve.
    const bool still = pictures.heldStill(instance, instanceToDevice, cx);
    const bool group = instance.isSprite() || instance.isButton();
    if (!still && group)
        return false;
    QImage image = drawLayer(instance, instanceToDevice, cx, area, level, Kept::Yes);
    compositeLayer(m_painter, image, area.topLeft(), instance.placement, m_inLayer);
    if (still)
        pictures.store(instance, instanceToDevice, cx,
                       {std::move(image), area.topLeft(), instanceToDevice.map(QPointF(0, 0)), area});
    return true;
}

QRect DisplayListPainter::deviceRect() const
{
    const QPaintDevice* device = m_painter.device();
    return device ? QRect(0, 0, device->width(), device->height()) : m_visible.toAlignedRect();
}

bool DisplayListPainter::hasFilters(const timeline::Instance& instance) const
{
    return m_filters && instance.placement.hasFilters();
}

bool DisplayListPainter::needsOwnLayer(const timeline::Instance& instance) const
{
    return needsLayer(instance.placement) || hasFilters(instance) || instance.placement.cacheAsBitmap;
}

void DisplayListPainter::paintLayer(const timeline::Instance& instance, const QTransform& instanceToDevice,
                                    const model::ColorTransform& cx, int level)
{
    const io::BlendMode mode = io::blendModeFromStored(instance.placement.blendMode);
    // Alpha and erase change the layer they are drawn into; outside one they
    // have nothing to act on and draw nothing.
    if ((mode == io::BlendMode::Alpha || mode == io::BlendMode::Erase) && !m_inLayer)
        return;
    const double reachScale = m_filters ? m_stageScale : 0.0;
    const QRectF bounds = instanceBounds(instance, instanceToDevice, m_cache, reachScale);
    if (bounds.isEmpty() || !std::isfinite(bounds.width()) || !std::isfinite(bounds.height()))
        return;
    const QRect whole = bounds.toAlignedRect();
    const QRect visibleArea = m_visible.toAlignedRect();
    // Only what can reach the visible area through the filters is drawn,
    // unless the whole picture is small enough to keep as it moves about.
    const QMargins reach = hasFilters(instance) ? filterListReach(*instance.placement.filters, m_stageScale)
                                                : QMargins();
    const QRect cut = whole.intersected(visibleArea.marginsAdded(reach));
    const double work = hasFilters(instance) ? filterListWork(*instance.placement.filters) : 1.0;
    // Under wide blurs alone the layer needs less detail along the blurred
    // axes; and a layer may take a fixed amount of work, or more in a larger
    // view. Past that (a wide effect over a large view, a huge zoom) it is
    // drawn and filtered smaller, then enlarged over the part in view: such
    // effects are soft enough that little is lost.
    const QSizeF detail = hasFilters(instance) && m_reducedLayers
        ? blurredDetail(*instance.placement.filters, m_stageScale)
        : QSizeF(1, 1);
    const double budget
        = m_reducedLayers ? std::max(LayerWorkBudget, visibleArea.width() * double(visibleArea.height()) * WorkPerViewPixel)
                          : std::numeric_limits<double>::infinity();
    const auto workOf = [&](const QRect& r) { return double(r.width()) * r.height() * detail.width() * detail.height() * work; };
    const bool kept = hasFilters(instance) || instance.placement.cacheAsBitmap;
    const bool keepWhole = kept && qint64(whole.width()) * whole.height() * 4 <= qint64(LayerCache::MaxPictureBytes)
        && workOf(whole) <= budget;
    const QRect area = keepWhole ? whole : cut;
    if (cut.isEmpty() || qint64(area.width()) * area.height() > MaxLayerPixels)
        return;
    const QRect needed = whole.intersected(visibleArea);
    const QSizeF resolution = workOf(area) <= budget ? detail : detail * std::sqrt(budget / workOf(area));
    const bool full = resolution.width() >= 1.0 && resolution.height() >= 1.0;
    const auto drawn = [&](Kept asKept) {
        if (full)
            return std::pair(drawLayer(instance, instanceToDevice, cx, area, level, asKept), area.topLeft());
        return std::pair(enlarged(drawLayer(instance, instanceToDevice, cx, area, level, asKept, resolution),
                                  resolution, area.topLeft(), needed),
                         needed.topLeft());
    };
    // Filtered objects are kept: their filters cost more than a blit. A cut
    // picture is right only over the visible part, where all that its
    // filters take in was drawn.
    if (kept) {
        LayerCache& pictures = m_cache.layers();
        if (const LayerCache::Picture* picture = pictures.find(instance, instanceToDevice, cx, needed)) {
            compositeLayer(m_painter, picture->image, picture->topLeft, instance.placement, m_inLayer);
            return;
        }
        auto [image, topLeft] = drawn(Kept::Yes);
        compositeLayer(m_painter, image, topLeft, instance.placement, m_inLayer);
        pictures.store(instance, instanceToDevice, cx,
                       {std::move(image), topLeft, instanceToDevice.map(QPointF(0, 0)),
                        keepWhole && full ? whole : needed});
        return;
    }
    if (full && m_keepStill && paintKeptLayer(instance, instanceToDevice, cx, whole, needed, level))
        return;
    const auto [image, topLeft] = drawn(Kept::No);
    compositeLayer(m_painter, image, topLeft, instance.placement, m_inLayer);
}

bool DisplayListPainter::paintKeptLayer(const timeline::Instance& instance, const QTransform& instanceToDevice,
                                        const model::ColorTransform& cx, const QRect& whole, const QRect& needed,
                                        int level)
{
    // Like costly content that holds still, the picture holds the object's
    // part of the whole device, whatever the clip of this drawing.
    const QRect area = whole.intersected(deviceRect());
    LayerCache& pictures = m_cache.layers();
    if (const LayerCache::Picture* picture = pictures.find(instance, instanceToDevice, cx, needed)) {
        compositeLayer(m_painter, picture->image, picture->topLeft, instance.placement, m_inLayer);
        return true;
    }
    if (qint64(area.width()) * area.height() * 4 > qint64(LayerCache::MaxPictureBytes)
        || !worthKeeping(instance, instanceToDevice, area, m_cache, Surface::OwnLayer)
        || !pictures.heldStill(instance, instanceToDevice, cx))
        return false;
    QImage image = drawLayer(instance, instanceToDevice, cx, area, level, Kept::Yes);
    compositeLayer(m_painter, image, area.topLeft(), instance.placement, m_inLayer);
    pictures.store(instance, instanceToDevice, cx,
                   {std::move(image), area.topLeft(), instanceToDevice.map(QPointF(0, 0)), area});
    return true;
}

QImage DisplayListPainter::drawLayer(const timeline::Instance& instance, const QTransform& instanceToDevice,
                                     const model::ColorTransform& cx, const QRect& area, int level, Kept kept,
                                     QSizeF resolution)
{
    const QSize size(std::max(1, int(std::ceil(area.width() * resolution.width()))),
                     std::max(1, int(std::ceil(area.height() * resolution.height()))));
    // Objects inside with filters of their own take the mean of the two.
    const double scale = m_stageScale * std::sqrt(resolution.width() * resolution.height());
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        layerPainter.setRenderHints(m_painter.renderHints());
        const QTransform shift
            = QTransform::fromTranslate(-area.x(), -area.y()) * QTransform::fromScale(resolution.width(), resolution.height());
        DisplayListPainter inner(layerPainter, QRectF(QPointF(0, 0), QSizeF(size)), scale, m_cache, m_characters);
        inner.m_inLayer = true;
        inner.m_filters = m_filters;
        inner.m_reducedLayers = m_reducedLayers;
        inner.m_smoothBitmaps = m_smoothBitmaps;
        // A picture drawn once to be kept holds no kept pictures of its own.
        inner.m_keepStill = m_keepStill && kept == Kept::No;
        inner.m_scriptMasks = m_scriptMasks;
        inner.m_rootToDevice = m_rootToDevice * shift;
        inner.paintContent(instance, instanceToDevice * shift, cx, level);
    }
    if (hasFilters(instance))
        applyFilters(layer, *instance.placement.filters,
                     FilterScale(m_stageScale * resolution.width(), m_stageScale * resolution.height()));
    return layer;
}

QImage DisplayListPainter::enlarged(const QImage& small, QSizeF resolution, QPoint topLeft, const QRect& part)
{
    QImage image(part.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QSizeF size(small.width() / resolution.width(), small.height() / resolution.height());
    painter.drawImage(QRectF(topLeft - part.topLeft(), size), small);
    return image;
}

void DisplayListPainter::paintContent(const timeline::Instance& instance, const QTransform& instanceToDevice,
                                      const model::ColorTransform& cx, int level)
{
    switch (instance.character->kind) {
    case model::CharacterKind::Shape:
        paintShape(static_cast<const model::Shape&>(*instance.character), instanceToDevice, cx);
        break;
    case model::CharacterKind::Sprite:
    case model::CharacterKind::Button:
        // What scripts drew lies under every child.
        if (const auto& drawing = instance.runtime.drawing; drawing && !drawing->empty())
            paintShape(*m_cache.drawnShape(drawing->shape()), instanceToDevice, cx);
        // A button's list holds the characters of its shown state.
        if (const timeline::LoadedMovie* loaded = timeline::loadedMovieOf(instance)) {
            // A loaded movie's objects name bitmaps of its own dictionary.
            const model::Dictionary* outer = std::exchange(m_characters, &loaded->movie->characters);
            paintList(instance.nested.displayList, instanceToDevice, cx, level + 1);
            m_characters = outer;
        } else if (!paintSliced(instance, instanceToDevice, cx, level))
            paintList(instance.nested.displayList, instanceToDevice, cx, level + 1);
        break;
    case model::CharacterKind::MorphShape:
        paintShape(*m_cache.morphShape(static_cast<const model::MorphShape&>(*instance.character),
                                       instance.placement.ratio),
                   instanceToDevice, cx);
        break;
    case model::CharacterKind::Bitmap: {
        const auto& bitmap = static_cast<const model::Bitmap&>(*instance.character);
        if (instanceToDevice.mapRect(placedBitmapRect(bitmap, m_cache)).intersects(m_visible))
            paintPlacedBitmap(m_painter, bitmap, instanceToDevice, cx, m_cache,
                              m_smoothBitmaps && instance.runtime.smoothBitmap);
        break;
    }
    case model::CharacterKind::Text: {
        const auto& text = static_cast<const model::Text&>(*instance.character);
        if (instanceToDevice.mapRect(text.bounds).adjusted(-2, -2, 2, 2).intersects(m_visible))
            paintText(m_painter, text, instanceToDevice, cx);
        break;
    }
    case model::CharacterKind::EditText: {
        const model::EditText& field = *timeline::fieldLook(instance);
        if (field.autoSize != model::FieldAutoSize::None
            || instanceToDevice.mapRect(field.bounds).adjusted(-2, -2, 2, 2).intersects(m_visible))
            paintEditText(m_painter, timeline::fieldStateOf(instance), instanceToDevice, cx, m_caretShown, m_cache);
        break;
    }
    case model::CharacterKind::Video: {
        const auto stream = std::static_pointer_cast<const model::VideoStream>(instance.character);
        VideoFrameSource* videos = m_cache.videoSource();
        if (!videos || !instanceToDevice.mapRect(videoRect(*stream)).intersects(m_visible))
            break;
        if (std::optional<VideoFrameSource::Attached> attached = videos->attachedPicture(instance.serial))
            paintVideoPicture(m_painter, *stream, attached->picture, instanceToDevice, cx,
                              attached->smoothing && m_smoothBitmaps);
        else
            paintVideoPicture(m_painter, *stream, videos->pictureAt(stream, instance.placement.ratio),
                              instanceToDevice, cx, stream->smoothing && m_smoothBitmaps);
        break;
    }
    default:
        // Other kinds are drawn once their renderers exist.
        break;
    }
}

bool DisplayListPainter::paintSliced(const timeline::Instance& instance, const QTransform& instanceToDevice,
                                     const model::ColorTransform& cx, int level)
{
    const std::optional<QRectF>* grid = nullptr;
    if (const auto* sprite = dynamic_cast<const model::Sprite*>(instance.character.get()))
        grid = &sprite->scalingGrid;
    else if (const auto* button = dynamic_cast<const model::Button*>(instance.character.get()))
        grid = &button->scalingGrid;
    if (!grid || !*grid)
        return false;
    const QTransform& matrix = instance.placement.matrix;
    bool invertible = false;
    const QTransform parentToDevice = matrix.inverted(&invertible) * instanceToDevice;
    if (!invertible)
        return false;
    // The object's own extent, in its own twips.
    const QRectF bounds = instanceBounds(instance, QTransform(), m_cache);
    const auto pieces = nineSlices(bounds, **grid, matrix);
    if (!pieces)
        return false;
    for (const SlicePiece& piece : *pieces) {
        if (piece.target.isEmpty())
            continue;
        QPainterPath clip;
        clip.addPolygon(parentToDevice.map(QPolygonF(piece.target)));
        clip.closeSubpath();
        m_painter.save();
        m_painter.resetTransform();
        m_painter.setClipPath(clip, Qt::IntersectClip);
        paintList(instance.nested.displayList, piece.matrix * parentToDevice, cx, level + 1);
        m_painter.restore();
    }
    return true;
}

void DisplayListPainter::paintShape(const model::Shape& shape, const QTransform& toDevice,
                                    const model::ColorTransform& cx)
{
    // Bounds already include stroke widths; a pixel of slack covers hairlines
    // widened to one device pixel.
    if (!shape.bounds.isNull() && !toDevice.mapRect(shape.bounds).adjusted(-2, -2, 2, 2).intersects(m_visible))
        return;
    m_painter.setTransform(toDevice);
    for (const model::ShapeLayer& layer : shape.layers()) {
        for (const model::FillPath& fill : layer.fills) {
            if (fill.style.kind == model::FillKind::Bitmap) {
                if (const model::Bitmap* bitmap = bitmapOf(fill.style))
                    paintBitmapFill(m_painter, fill.path, *bitmap, fill.style, cx, m_cache, m_smoothBitmaps);
            } else if (std::optional<QBrush> brush = fill.style.kind == model::FillKind::Solid
                           ? fillBrush(fill.style, cx)
                           : fillBrush(fill.style, cx, m_cache.gradientStops(fill.style.gradient, cx))) {
                fillShapePath(m_painter, fill, *brush, m_cache.contourGroups(fill));
            }
        }
        for (const model::StrokePath& stroke : layer.strokes) {
            if (stroke.style.fill && stroke.style.fill->kind == model::FillKind::Bitmap) {
                if (const model::Bitmap* bitmap = bitmapOf(*stroke.style.fill)) {
                    const QPen pen = strokeGeometry(stroke.style, toDevice, m_stageScale);
                    paintBitmapFill(m_painter, strokeArea(stroke.path, pen, toDevice), *bitmap, *stroke.style.fill,
                                    cx, m_cache, m_smoothBitmaps);
                }
                continue;
            }
            if (std::optional<QPen> pen = strokePen(stroke.style, cx, toDevice, m_stageScale))
                m_painter.strokePath(stroke.path, *pen);
        }
    }
}

const model::Bitmap* DisplayListPainter::bitmapOf(const model::FillStyle& fill) const
{
    return fill.ownBitmap ? fill.ownBitmap.get() : findBitmap(fill.bitmapId);
}

const model::Bitmap* DisplayListPainter::findBitmap(std::uint16_t id) const
{
    if (!m_characters)
        return nullptr;
    const auto it = m_characters->find(id);
    return it == m_characters->end() ? nullptr : dynamic_cast<const model::Bitmap*>(it->second.get());
}

} // namespace engine::render
