#include "FieldText.h"

#include <algorithm>
#include <cmath>

namespace engine::model {

namespace {

constexpr QChar ParagraphEnd = u'\r';

QString alignName(TextAlign align)
{
    switch (align) {
    case TextAlign::Right: return QStringLiteral("RIGHT");
    case TextAlign::Center: return QStringLiteral("CENTER");
    case TextAlign::Justify: return QStringLiteral("JUSTIFY");
    case TextAlign::Left: break;
    }
    return QStringLiteral("LEFT");
}

QString escaped(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (c == u'<') out += QStringLiteral("&lt;");
        else if (c == u'>') out += QStringLiteral("&gt;");
        else if (c == u'&') out += QStringLiteral("&amp;");
        else if (c == u'"') out += QStringLiteral("&quot;");
        else out += c;
    }
    return out;
}

QString colorName(Rgba color)
{
    return QStringLiteral("#%1").arg((color.r << 16) | (color.g << 8) | color.b, 6, 16, QChar(u'0')).toUpper();
}

bool sameFont(const FieldFormat& a, const FieldFormat& b)
{
    return a.face == b.face && a.size == b.size && a.color == b.color;
}

QString fontTag(const FieldFormat& f)
{
    return QStringLiteral("<FONT FACE=\"%1\" SIZE=\"%2\" COLOR=\"%3\">")
        .arg(escaped(f.face))
        .arg(std::lround(f.size / 20))
        .arg(colorName(f.color));
}

// A span inside its font: link, bold, italic, underline, outermost first.
QString spanHtml(const QString& text, const FieldFormat& f)
{
    QString open;
    QString close;
    auto wrap = [&](bool on, const QString& tag, const QString& attributes = {}) {
        if (!on)
            return;
        open += QStringLiteral("<%1%2>").arg(tag, attributes);
        close.prepend(QStringLiteral("</%1>").arg(tag));
    };
    wrap(!f.url.isEmpty(), QStringLiteral("A"), QStringLiteral(" HREF=\"%1\"").arg(escaped(f.url)));
    wrap(f.bold, QStringLiteral("B"));
    wrap(f.italic, QStringLiteral("I"));
    wrap(f.underline, QStringLiteral("U"));
    return open + escaped(text) + close;
}

template <typename T>
void keepIfSame(std::optional<T>& common, const T& value)
{
    if (common && *common != value)
        common.reset();
}

} // namespace

void FieldFormatChange::applyTo(FieldFormat& format) const
{
    if (face) format.face = *face;
    if (size) format.size = *size;
    if (color) format.color = *color;
    if (bold) format.bold = *bold;
    if (italic) format.italic = *italic;
    if (underline) format.underline = *underline;
    if (url) format.url = *url;
    if (align) format.align = *align;
}

FieldText FieldText::plain(const QString& text, const FieldFormat& format)
{
    FieldText out;
    out.replace(0, 0, text, format);
    return out;
}

FieldText FieldText::html(const QString& markup, const FieldFormat& base)
{
    return fromParagraphs(htmlFieldText(markup, base, base.align));
}

FieldText FieldText::fromParagraphs(const std::vector<FieldParagraph>& paragraphs)
{
    FieldText out;
    for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        const FieldParagraph& paragraph = paragraphs[p];
        FieldFormat last;
        for (const FieldSpan& span : paragraph.spans) {
            last = span.format;
            last.align = paragraph.align;
            out.text_ += span.text;
            out.formats_.insert(out.formats_.end(), span.text.size(), last);
        }
        if (p + 1 < paragraphs.size()) {
            last.align = paragraph.align;
            out.text_ += ParagraphEnd;
            out.formats_.push_back(last);
        }
    }
    return out;
}

FieldFormat FieldText::formatAt(int index, const FieldFormat& fallback) const
{
    if (formats_.empty())
        return fallback;
    return formats_[std::size_t(std::clamp(index, 0, size() - 1))];
}

std::vector<FieldParagraph> FieldText::paragraphs(const FieldFormat& fallback) const
{
    std::vector<FieldParagraph> out(1);
    out.back().align = formatAt(0, fallback).align;
    for (int i = 0; i < size(); ++i) {
        const FieldFormat& format = formats_[std::size_t(i)];
        if (text_[i] == ParagraphEnd) {
            out.back().align = out.back().spans.empty() ? format.align : out.back().align;
            out.emplace_back();
            out.back().align = i + 1 < size() ? formats_[std::size_t(i + 1)].align : format.align;
            continue;
        }
        auto& spans = out.back().spans;
        if (spans.empty() || !(spans.back().format == format))
            spans.push_back({QString(), format});
        spans.back().text += text_[i];
    }
    return out;
}

QString FieldText::toHtml() const
{
    QString out;
    for (const FieldParagraph& paragraph : paragraphs(formatAt(0, {}))) {
        out += QStringLiteral("<P ALIGN=\"%1\">").arg(alignName(paragraph.align));
        // One FONT for each stretch of one face, size and colour.
        const FieldFormat* font = nullptr;
        for (const FieldSpan& span : paragraph.spans) {
            if (!font || !sameFont(*font, span.format)) {
                if (font)
                    out += QStringLiteral("</FONT>");
                font = &span.format;
                out += fontTag(span.format);
            }
            out += spanHtml(span.text, span.format);
        }
        if (!font)
            out += fontTag(formatAt(0, {})) + QStringLiteral("</FONT>");
        else
            out += QStringLiteral("</FONT>");
        out += QStringLiteral("</P>");
    }
    return out;
}

void FieldText::replace(int begin, int end, const QString& text, const FieldFormat& format)
{
    begin = std::clamp(begin, 0, size());
    end = std::clamp(end, begin, size());
    QString normal;
    normal.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        normal += text[i] == u'\n' ? ParagraphEnd : text[i];
    }
    text_.replace(begin, end - begin, normal);
    formats_.erase(formats_.begin() + begin, formats_.begin() + end);
    formats_.insert(formats_.begin() + begin, std::size_t(normal.size()), format);
}

void FieldText::applyFormat(int begin, int end, const FieldFormatChange& change)
{
    begin = std::clamp(begin, 0, size());
    end = std::clamp(end, begin, size());
    for (int i = begin; i < end; ++i)
        change.applyTo(formats_[std::size_t(i)]);
    if (!change.align || begin == end)
        return;
    // Alignment belongs to paragraphs: every paragraph the range touches.
    while (begin > 0 && text_[begin - 1] != ParagraphEnd)
        --begin;
    while (end < size() && text_[end - 1] != ParagraphEnd)
        ++end;
    for (int i = begin; i < end; ++i)
        formats_[std::size_t(i)].align = *change.align;
}

FieldFormatChange FieldText::commonFormat(int begin, int end) const
{
    begin = std::clamp(begin, 0, size());
    end = std::clamp(end, begin, size());
    FieldFormatChange common;
    if (begin == end)
        return common;
    const FieldFormat& first = formats_[std::size_t(begin)];
    common = {first.face, first.size, first.color, first.bold, first.italic, first.underline, first.url, first.align};
    for (int i = begin + 1; i < end; ++i) {
        const FieldFormat& f = formats_[std::size_t(i)];
        keepIfSame(common.face, f.face);
        keepIfSame(common.size, f.size);
        keepIfSame(common.color, f.color);
        keepIfSame(common.bold, f.bold);
        keepIfSame(common.italic, f.italic);
        keepIfSame(common.underline, f.underline);
        keepIfSame(common.url, f.url);
        keepIfSame(common.align, f.align);
    }
    return common;
}

} // namespace engine::model
