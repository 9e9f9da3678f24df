#pragma once

// What a running text field holds: its characters, each with its own format,
// paragraphs ending at '\r'. Scripts and the viewer edit it by UTF-16 index,
// as scripts count characters; drawing reads it back as paragraphs of spans.

#include "FieldMarkup.h"

#include <QString>

#include <optional>
#include <vector>

namespace engine::model {

// A format with unspecified parts: applied, only the given ones change.
struct FieldFormatChange {
    std::optional<QString> face;
    std::optional<double> size; // twips
    std::optional<Rgba> color;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<QString> url;
    std::optional<double> letterSpacing; // twips
    std::optional<bool> kerning;
    // Paragraph parts: applied, they go to whole paragraphs.
    std::optional<TextAlign> align;
    std::optional<double> leftMargin; // twips
    std::optional<double> rightMargin;
    std::optional<double> indent;
    std::optional<double> blockIndent;
    std::optional<double> leading;
    std::optional<bool> bullet;
    std::optional<std::vector<double>> tabStops;

    // Every part of 'format' given.
    static FieldFormatChange of(const FieldFormat& format);
    void applyTo(FieldFormat& format) const;
    // Sets the parts given here on 'other' too.
    void applyOnto(FieldFormatChange& other) const;
    // The character parts alone, and the paragraph parts alone.
    FieldFormatChange characterParts() const;
    FieldFormatChange paragraphParts() const;
    bool empty() const { return *this == FieldFormatChange(); }
    friend bool operator==(const FieldFormatChange&, const FieldFormatChange&) = default;
};

class FieldText {
public:
    // Line ends of any kind become paragraph ends.
    static FieldText plain(const QString& text, const FieldFormat& format);
    static FieldText html(const QString& markup, const FieldFormat& base, const MarkupOptions& options = {});
    static FieldText fromParagraphs(const std::vector<FieldParagraph>& paragraphs);

    const QString& text() const { return text_; }
    int size() const { return int(text_.size()); }
    // The format at 'index', or of the last character when past the end;
    // 'fallback' for an empty text.
    FieldFormat formatAt(int index, const FieldFormat& fallback) const;

    // 'fallback' shapes the empty paragraph of an empty text.
    std::vector<FieldParagraph> paragraphs(const FieldFormat& fallback) const;
    // Normalised upper-case markup, one <P> per paragraph.
    QString toHtml() const;

    // Replaces [begin, end) (clamped) with 'text' in 'format'.
    void replace(int begin, int end, const QString& text, const FieldFormat& format);
    // Applies 'change' to [begin, end); paragraph parts go to every
    // paragraph the range touches.
    void applyFormat(int begin, int end, const FieldFormatChange& change);
    // What [begin, end) has in common: parts that differ are left unset.
    FieldFormatChange commonFormat(int begin, int end) const;

    friend bool operator==(const FieldText&, const FieldText&) = default;

private:
    QString text_;
    std::vector<FieldFormat> formats_; // one per UTF-16 unit of text_
};

} // namespace engine::model
