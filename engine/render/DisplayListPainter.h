#pragma once

#include "model/Character.h"
#include "model/Color.h"
#include "model/Shape.h"
#include "timeline/DisplayList.h"

#include <QRectF>
#include <QTransform>

class QPainter;

namespace engine::model {
class Bitmap;
}

namespace engine::render {

// Walks a display list and its nested sprites, painting shapes through the
// composed matrices and colour transforms. Objects entirely outside the
// visible rectangle are passed over.
class DisplayListPainter {
public:
    // 'visible' is in device pixels; 'stageScale' is how many device pixels
    // one stage pixel covers.
    DisplayListPainter(QPainter& painter, const QRectF& visible, double stageScale);

    // Where bitmap fills find their bitmaps; without it they draw nothing.
    void setCharacters(const model::Dictionary* characters) { m_characters = characters; }

    void paint(const timeline::DisplayList& list, const QTransform& toDevice, const model::ColorTransform& cx);
    void paintShape(const model::Shape& shape, const QTransform& toDevice, const model::ColorTransform& cx);

private:
    void paintList(const timeline::DisplayList& list, const QTransform& toDevice, const model::ColorTransform& cx,
                   int level);
    const model::Bitmap* findBitmap(std::uint16_t id) const;

    QPainter& m_painter;
    QRectF m_visible;
    double m_stageScale;
    const model::Dictionary* m_characters = nullptr;
};

} // namespace engine::render
