#pragma once

#include "Character.h"
#include "Color.h"

#include <QImage>

#include <cstdint>
#include <list>
#include <utility>

namespace engine::model {

// A decoded bitmap: premultiplied ARGB, decoded once when the movie loads.
// An image that could not be decoded stays null and draws nothing.
class Bitmap : public Character {
public:
    explicit Bitmap(std::uint16_t characterId) : Character(characterId, CharacterKind::Bitmap) {}

    const QImage& image() const { return image_; }
    void setImage(QImage image);

    // The image with a colour transform applied to every pixel. The last few
    // transforms are kept, since an instance that fades asks for the same
    // ones again frame after frame; the engine is single-threaded, so the
    // cache needs no lock.
    const QImage& transformed(const ColorTransform& cx) const;

private:
    QImage image_;
    static constexpr std::size_t maxCachedTransforms = 4;
    mutable std::list<std::pair<ColorTransform, QImage>> transformedCache_;
};

// Runs a colour transform over premultiplied pixels (the transform itself
// works on straight colour, so each pixel is unpremultiplied first).
QImage applyColorTransform(const QImage& premultiplied, const ColorTransform& cx);

} // namespace engine::model
