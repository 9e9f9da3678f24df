#pragma once

#include "model/Character.h"
#include "model/Color.h"
#include "model/Shape.h"
#include "timeline/DisplayList.h"

#include <QRectF>
#include <QTransform>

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
// (a blend mode) is drawn on an offscreen layer first and then composited.
class DisplayListPainter {
public:
    // 'visible' is in device pixels; 'stageScale' is how many device pixels
    // one stage pixel covers. 'characters' is where bitmap fills find their
    // bitmaps; without it they draw nothing.
    DisplayListPainter(QPainter& painter, const QRectF& visible, double stageScale, RenderCache& cache,
                       const model::Dictionary* characters);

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
    // The offscreen layer step: the object's subtree drawn into an image as
    // large as its visible bounds, then composited.
    void paintLayer(const timeline::Instance& instance, const QTransform& instanceToDevice,
                    const model::ColorTransform& cx, int level);
    const model::Bitmap* findBitmap(std::uint16_t id) const;

    QPainter& m_painter;
    QRectF m_visible;
    double m_stageScale;
    RenderCache& m_cache;
    const model::Dictionary* m_characters;
    bool m_inLayer = false;
};

} // namespace engine::render
