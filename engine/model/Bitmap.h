#pragma once

#include "Character.h"
#include "Color.h"

#include <QImage>

#include <cstdint>

namespace engine::model {

// A decoded bitmap: premultiplied ARGB, decoded once when the movie loads.
// An image that could not be decoded stays null and draws nothing.
class Bitmap : public Character {
public:
    explicit Bitmap(std::uint16_t characterId) : Character(characterId, CharacterKind::Bitmap) {}

    const QImage& image() const { return image_; }
    void setImage(QImage image);

private:
    QImage image_;
};

// Runs a colour transform over premultiplied pixels (the transform itself
// works on straight colour, so each pixel is unpremultiplied first).
QImage applyColorTransform(const QImage& premultiplied, const ColorTransform& cx);

} // namespace engine::model
