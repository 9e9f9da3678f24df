#pragma once

#include "Character.h"
#include "Color.h"
#include "LazyValue.h"

#include <QImage>

#include <cstdint>

namespace engine::model {

// A bitmap: premultiplied ARGB, decoded by 'decode' when first asked for.
// An image that could not be decoded stays null and draws nothing. The
// bitmap keeps its compressed bytes, so that a drawing cache that bounds the
// decoded pixels it holds can decode it again instead of having the bitmap
// keep its pixels for the movie's lifetime.
class Bitmap : public Character {
public:
    explicit Bitmap(std::uint16_t characterId, LazyValue<QImage>::Build decode = {})
        : Character(characterId, CharacterKind::Bitmap), decode_(decode), image_(std::move(decode)) {}

    // Decoded once and kept by the bitmap from then on.
    const QImage& image() const { return image_.get(); }
    // The image the bitmap keeps, if it has been decoded that way (a movie
    // decoded at load, one made by hand); null otherwise.
    const QImage* keptImage() const { return image_.ifBuilt(); }
    // The image decoded afresh and not kept; the kept one when there is one.
    QImage decodeAgain() const;
    // What decoding found wrong; decodes (and keeps) if need be.
    const std::vector<std::string>& decodeProblems() const { return image_.problems(); }

private:
    LazyValue<QImage>::Build decode_;
    LazyValue<QImage> image_;
};

// Runs a colour transform over premultiplied pixels (the transform itself
// works on straight colour, so each pixel is unpremultiplied first).
QImage applyColorTransform(const QImage& premultiplied, const ColorTransform& cx);

} // namespace engine::model
