#pragma once

// Drawing part of the running movie into a script's pixels (BitmapData.draw)
// takes the renderer, which scripts do not include: they ask through this
// seam, which the stage fills with the painter that draws its frames.

#include "DisplayList.h"
#include "Drawing.h"
#include "Instance.h"
#include "io/FilterKind.h"
#include "model/Color.h"

#include <QImage>
#include <QRect>
#include <QTransform>

#include <memory>

namespace engine::timeline {

struct PictureRequest {
    // From the drawn object's own space, in twips, to the target's pixels.
    QTransform toPixels;
    // Applied over the object's own colours.
    model::ColorTransform colour;
    // How the drawing lands on what the target holds.
    io::BlendMode blend = io::BlendMode::Normal;
    // Only these pixels of the target change; empty changes none.
    QRect clip;
    // Whether bitmaps are smoothed as they are scaled or turned.
    bool smoothing = false;
};

class ObjectPictures {
public:
    virtual ~ObjectPictures() = default;
    // 'object' and all it holds, as if it stood at its parent's origin
    // untransformed and uncoloured: its own matrix and colour transform are
    // left out, 'request' gives them.
    virtual void drawObject(QImage& target, const Instance& object, const PictureRequest& request) const = 0;
    // A whole display list (a root), over what scripts drew under it
    // ('drawing' may be null).
    virtual void drawList(QImage& target, const DisplayList& list, const std::shared_ptr<const Drawing>& drawing,
                          const PictureRequest& request) const = 0;
};

} // namespace engine::timeline
