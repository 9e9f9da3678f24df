#pragma once

#include "Character.h"
#include "Color.h"
#include "Font.h"

#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

namespace engine::model {

enum class TextAlign { Left, Right, Center, Justify };

// DefineEditText: a text field as the author left it. Only its initial text
// is shown; no script reaches its variable.
struct EditText : Character {
    explicit EditText(std::uint16_t characterId) : Character(characterId, CharacterKind::EditText) {}

    QRectF bounds; // twips
    bool wordWrap = false;
    bool multiline = false;
    bool password = false;
    bool border = false;
    bool html = false;
    bool useOutlines = false; // draw with the embedded glyphs of 'font'
    bool autoSize = false;
    std::uint16_t fontId = 0;
    std::shared_ptr<const Font> font; // null without a font or when it is not defined
    double fontHeight = 240;          // twips
    Rgba color{0, 0, 0, 255};
    TextAlign align = TextAlign::Left;
    double leftMargin = 0;  // twips
    double rightMargin = 0; // twips
    double indent = 0;      // twips
    double leading = 0;     // twips
    QString variableName;
    QString initialText;
};

} // namespace engine::model
