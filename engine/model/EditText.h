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

// Which edge stays put while a field sizes itself to its text.
enum class FieldAutoSize { None, Left, Center, Right };

// DefineEditText: a text field as the author left it. A running field that a
// script or the viewer changed carries a changed copy (timeline::FieldState).
struct EditText : Character {
    explicit EditText(std::uint16_t characterId) : Character(characterId, CharacterKind::EditText) {}

    QRectF bounds; // twips
    bool wordWrap = false;
    bool multiline = false;
    bool password = false;
    bool border = false;
    bool background = false; // authored fields have one exactly when they have a border
    Rgba borderColor{0, 0, 0, 255};
    Rgba backgroundColor{255, 255, 255, 255};
    bool html = false;
    bool condenseWhite = false; // markup assigned later collapses its white space
    bool useOutlines = false; // draw with the embedded glyphs of 'font'
    FieldAutoSize autoSize = FieldAutoSize::None;
    bool readOnly = false;
    bool styleSheet = false; // a script gave it a style sheet
    bool noSelect = false;
    int maxLength = 0; // 0: no limit on what the viewer types
    // Characters the viewer may type (see CharacterFilter); none: all.
    std::optional<QString> restrict;
    int tabIndex = -1; // -1: unset
    bool mouseWheelEnabled = true; // the wheel scrolls the field
    std::uint16_t fontId = 0;
    std::shared_ptr<const Font> font; // null without a font or when it is not defined
    QString fontName; // a device face a script named; empty: the font's own
    double fontHeight = 240;          // twips
    Rgba color{0, 0, 0, 255};
    TextAlign align = TextAlign::Left;
    double leftMargin = 0;  // twips
    double rightMargin = 0; // twips
    double indent = 0;      // twips
    double leading = 0;     // twips
    QString variableName;
    QString initialText;

    // Whether the viewer may type in it: an input field without a style
    // sheet.
    bool editable() const { return !readOnly && !styleSheet; }
};

} // namespace engine::model
