#pragma once

// Style sheets for text fields: named styles, each a set of CSS properties
// (with their script names: fontFamily, marginLeft, ...), and what they
// change in the text of the tags and classes they name.

#include "FieldText.h"

#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace engine::model {

// How a styled tag sits in its text: inline (the default) a span, block a
// paragraph of its own, none not shown at all.
enum class StyleDisplay { Inline, Block, None };

struct FieldStyle {
    FieldFormatChange format;
    std::optional<StyleDisplay> display;
};

// Property names and values as a style sheet holds them, in order.
using StyleProperties = std::vector<std::pair<QString, QString>>;

// What a style's properties change; unknown properties and values that do
// not read change nothing.
FieldStyle fieldStyleFrom(const StyleProperties& properties);

struct FieldStyleSheet {
    // Selectors ("p", "heading", ".note") in lower case, to their styles.
    std::map<QString, FieldStyle> styles;

    // The style of a tag, then of its class over it; none when neither has one.
    std::optional<FieldStyle> styleOf(const QString& tag, const QString& className) const;
};

// Reads CSS text: "sel, sel { name: value; ... }" blocks, comments
// allowed. Property names become script names ("font-family" is
// "fontFamily"). None on a syntax error.
std::optional<std::vector<std::pair<QString, StyleProperties>>> parseCss(const QString& css);

} // namespace engine::model
