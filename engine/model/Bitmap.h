#pragma once

#include "Character.h"
#include "Color.h"
#include "LazyValue.h"

#include <QImage>

#include <cstdint>

namespace engine::model {

// A bitmap: premultiplied ARGB, decoded by 'decode' when first asked for
// (a movie keeps its compressed bytes until then). An image that could not
// be decoded stays null and draws nothing.
class Bitmap : public Character {
public:
    explicit Bitmap(std::uint16_t characterId, LazyValue<QImage>::Build decode = {})
        : Character(characterId, CharacterKind::Bitmap), image_(std::move(decode)) {}

    const QImage& image() const { return image_.get(); }
    // What decoding found wrong; decodes if need be.
    const std::vector<std::string>& decodeProblems() const { return image_.problems(); }

private:
    LazyValue<QImage> image_;
};

// Runs a colour transform over premultiplied pixels (the transform itself
// works on straight colour, so each pixel is unpremultiplied first).
QImage applyColorTransform(const QImage& premultiplied, const ColorTransform& cx);

} // namespace engine::model
