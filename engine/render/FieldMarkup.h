#pragma once

// The content of a text field as paragraphs of styled spans: its plain
// initial text, or the small HTML subset fields are authored in (p align,
// font face size color, b, i, u, br, li and the common entities).

#include "model/Color.h"
#include "model/EditText.h"

#include <QString>

#include <vector>

namespace engine::render {

struct FieldFormat {
    QString face;     // as the movie names it
    double size = 240; // twips
    model::Rgba color;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

struct FieldSpan {
    QString text;
    FieldFormat format;
};

struct FieldParagraph {
    model::TextAlign align = model::TextAlign::Left;
    std::vector<FieldSpan> spans;
};

// The field's default format: its font, height and colour.
FieldFormat defaultFieldFormat(const model::EditText& field);

std::vector<FieldParagraph> plainFieldText(const QString& text, const FieldFormat& format,
                                           model::TextAlign align);
std::vector<FieldParagraph> htmlFieldText(const QString& html, const FieldFormat& format,
                                          model::TextAlign align);

} // namespace engine::render
