#pragma once

// The content of a text field as paragraphs of styled spans: its plain
// initial text, or the small HTML subset fields are authored in (p align,
// font face size color, b, i, u, a href, br, li and the common entities).

#include "Color.h"
#include "EditText.h"

#include <QString>

#include <vector>

namespace engine::model {

struct FieldFormat {
    QString face;     // as the movie names it
    double size = 240; // twips
    Rgba color;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QString url; // a link ("" = none)
    TextAlign align = TextAlign::Left; // of the paragraph the text is in

    friend bool operator==(const FieldFormat&, const FieldFormat&) = default;
};

struct FieldSpan {
    QString text;
    FieldFormat format;
};

struct FieldParagraph {
    TextAlign align = TextAlign::Left;
    std::vector<FieldSpan> spans;
};

// The field's default format: its font, height and colour.
FieldFormat defaultFieldFormat(const EditText& field);

std::vector<FieldParagraph> plainFieldText(const QString& text, const FieldFormat& format,
                                           TextAlign align);
std::vector<FieldParagraph> htmlFieldText(const QString& html, const FieldFormat& format,
                                          TextAlign align);

} // namespace engine::model
