#pragma once

#include "timeline/ObjectPictures.h"

#include <functional>

namespace engine::model {
struct Movie;
}

namespace engine::render {

class RenderCache;
class DisplayListPainter;

// Draws objects of a running movie into a script's pixels with the same
// painter that draws its frames, sharing the frames' render cache.
class PicturePainter final : public timeline::ObjectPictures {
public:
    // 'movie' and 'cache' give the running movie and the frames' cache at
    // the time of each drawing (the movie at level 0 may be replaced).
    PicturePainter(std::function<const model::Movie&()> movie, std::function<RenderCache&()> cache)
        : m_movie(std::move(movie)), m_cache(std::move(cache))
    {
    }

    void drawObject(QImage& target, const timeline::Instance& object,
                    const timeline::PictureRequest& request) const override;
    void drawList(QImage& target, const timeline::DisplayList& list,
                  const std::shared_ptr<const timeline::Drawing>& drawing,
                  const timeline::PictureRequest& request) const override;

private:
    // Sets a list painter up over 'target' (or over a layer blended onto
    // it afterwards) and hands it to 'paint'.
    template <typename Paint>
    void drawInto(QImage& target, const timeline::PictureRequest& request, Paint paint) const;

    std::function<const model::Movie&()> m_movie;
    std::function<RenderCache&()> m_cache;
};

} // namespace engine::render
