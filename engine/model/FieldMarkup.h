#pragma once

// The content of a text field as paragraphs of styled spans: its plain
// initial text, or the small HTML subset fields are authored in (p align,
// font face size color letterspacing kerning, b, i, u, a href, br, li,
// textformat and the common entities).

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
    double letterSpacing = 0; // twips added after every character
    bool kerning = false;     // the embedded font's kerning pairs apply
    // The paragraph the text is in: every character of a paragraph carries
    // the same (see FieldParagraph).
    TextAlign align = TextAlign::Left;
    double leftMargin = 0;  // twips
    double rightMargin = 0; // twips
    double indent = 0;      // twips, first line only
    double blockIndent = 0; // twips, every line
    double leading = 0;     // twips below each line
    bool bullet = false;
    std::vector<double> tabStops; // twips from the paragraph's left edge; empty: every DefaultTabInterval

    friend bool operator==(const FieldFormat&, const FieldFormat&) = default;
};

// Where tabs stop when a paragraph names no stops of its own.
constexpr double DefaultTabInterval = 720; // twips

// 'format' with the paragraph parts of 'paragraph'.
FieldFormat withParagraphOf(FieldFormat format, const FieldFormat& paragraph);
// Whether two formats draw their characters alike (paragraph parts and
// links aside).
bool sameGlyphs(const FieldFormat& a, const FieldFormat& b);

struct FieldSpan {
    QString text;
    FieldFormat format;
};

struct FieldParagraph {
    FieldFormat format; // its paragraph parts are the paragraph's
    std::vector<FieldSpan> spans;
};

struct FieldStyleSheet;

// How markup is read.
struct MarkupOptions {
    // Runs of white space in the source become one space, and only tags
    // break lines.
    bool condenseWhite = false;
    // Styles for tags and their classes; null: none.
    const FieldStyleSheet* styles = nullptr;
};

// The field's default format: its font, height and colour.
FieldFormat defaultFieldFormat(const EditText& field);

// 'format' gives the text and its paragraphs their format.
std::vector<FieldParagraph> plainFieldText(const QString& text, const FieldFormat& format);
std::vector<FieldParagraph> htmlFieldText(const QString& html, const FieldFormat& format,
                                          const MarkupOptions& options = {});

} // namespace engine::model
