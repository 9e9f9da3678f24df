#pragma once

#include "model/Character.h"
#include "model/Color.h"
#include "model/Shape.h"
#include "timeline/DisplayList.h"

#include <QImage>
#include <QRectF>
#include <QTransform>

#include <memory>
#include <unordered_map>

class QPainter;

namespace engine::timeline {
struct Instance;
}
namespace engine::model {
class Bitmap;
}

namespace engine::render {

class RenderCache;

// Walks a display list and its nested sprites, painting each object through
// the composed matrices and colour transforms. Objects entirely outside the
// visible rectangle are passed over. An object whose placement asks for it
// (a blend mode, filters, cacheAsBitmap) is drawn on an offscreen layer
// first, filtered, and then composited; filtered and cached layers are kept
// in the render cache while only their position changes, and so is costly
// content once it holds still.
class DisplayListPainter {
public:
    // 'visible' is in device pixels; 'stageScale' is how many device pixels
    // one stage pixel covers. 'characters' is where bitmap fills find their
    // bitmaps; without it they draw nothing.
    DisplayListPainter(QPainter& painter, const QRectF& visible, double stageScale, RenderCache& cache,
                       const model::Dictionary* characters);

    // Off draws every object as if it had no filters.
    void setFiltersEnabled(bool on) { m_filters = on; }
    // See RenderOptions::reducedLayers.
    void setReducedLayers(bool on) { m_reducedLayers = on; }
    // Off scales every bitmap and video picture without smoothing, whatever
    // the movie asks (a lower drawing quality).
    void setSmoothBitmaps(bool on) { m_smoothBitmaps = on; }
    // Off draws everything as it is and keeps no pictures of still content:
    // for one-off drawings, whose pictures would push out the frames' own.
    void setKeepStill(bool on) { m_keepStill = on; }
    // See RenderOptions::caretShown.
    void setCaretShown(bool shown) { m_caretShown = shown; }

    void paint(const timeline::DisplayList& list, const QTransform& toDevice, const model::ColorTransform& cx);
    // One object and everything under it; 'instanceToDevice' has the
    // object's own matrix applied, 'cx' its own colour transform.
    void paintInstance(const timeline::Instance& instance, const QTransform& instanceToDevice,
                       const model::ColorTransform& cx, int level);
    void paintShape(const model::Shape& shape, const QTransform& toDevice, const model::ColorTransform& cx);

private:
    void paintList(const timeline::DisplayList& list, const QTransform& toDevice, const model::ColorTransform& cx,
                   int level);
    void paintContent(const timeline::Instance& instance, const QTransform& instanceToDevice,
                      const model::ColorTransform& cx, int level);
    // A sprite or button with a scaling grid, drawn in nine parts; false when
    // it has none or its matrix rules the grid out.
    bool paintSliced(const timeline::Instance& instance, const QTransform& instanceToDevice,
                     const model::ColorTransform& cx, int level);
    // Costly content that holds still, drawn from a kept picture; false
    // when the object is to be drawn as it is.
    bool paintKept(const timeline::Instance& instance, const QTransform& instanceToDevice,
                   const model::ColorTransform& cx, int level);
    QRect deviceRect() const;
    bool hasFilters(const timeline::Instance& instance) const;
    bool needsOwnLayer(const timeline::Instance& instance) const;
    // The offscreen layer step: the object's subtree drawn into an image as
    // large as its bounds and its filters' reach (cut to what can reach the
    // visible area unless it is kept), filtered, then composited.
    void paintLayer(const timeline::Instance& instance, const QTransform& instanceToDevice,
                    const model::ColorTransform& cx, int level);
    // A layer drawn only for its blend mode, from a kept picture once it
    // holds still and costs enough to draw; false when it is to be drawn as
    // it is. 'whole' is its device bounds, 'needed' the part in view.
    bool paintKeptLayer(const timeline::Instance& instance, const QTransform& instanceToDevice,
                        const model::ColorTransform& cx, const QRect& whole, const QRect& needed, int level);
    enum class Kept { No, Yes };
    // 'resolution' below 1 draws and filters the area on a smaller image,
    // that many layer pixels to a device pixel along each axis.
    QImage drawLayer(const timeline::Instance& instance, const QTransform& instanceToDevice,
                     const model::ColorTransform& cx, const QRect& area, int level, Kept kept,
                     QSizeF resolution = {1, 1});
    // 'part' of a layer drawn at 'resolution' from 'topLeft', at full size.
    static QImage enlarged(const QImage& small, QSizeF resolution, QPoint topLeft, const QRect& part);
    const model::Bitmap* findBitmap(std::uint16_t id) const;
    // The bitmap a bitmap fill paints: its own, or the movie's it names.
    const model::Bitmap* bitmapOf(const model::FillStyle& fill) const;
    // Objects a script made masks of (setMask), by serial, with their
    // matrices to the root; gathered once per paint.
    struct ScriptMask {
        const timeline::Instance* instance;
        QTransform toRoot;
    };
    using ScriptMasks = std::unordered_map<std::uint32_t, ScriptMask>;
    static void gatherScriptMasks(const timeline::DisplayList& list, const QTransform& toRoot, int level,
                                  ScriptMasks& out);
    // Paints the object clipped to its script mask.
    void paintMasked(const timeline::Instance& instance, const QTransform& instanceToDevice,
                     const model::ColorTransform& cx, int level);

    QPainter& m_painter;
    QRectF m_visible;
    double m_stageScale;
    RenderCache& m_cache;
    const model::Dictionary* m_characters;
    bool m_inLayer = false;
    bool m_filters = true;
    bool m_keepStill = true;
    bool m_smoothBitmaps = true;
    bool m_reducedLayers = true;
    bool m_caretShown = true;
    std::shared_ptr<const ScriptMasks> m_scriptMasks;
    QTransform m_rootToDevice;
};

} // namespace engine::render
