/*
 * Keeps a field's text as a string plus a parallel list holding one full format per character,
 * paragraph ends included, and converts it to and from paragraphs of spans and HTML. A paragraph's
 * layout parts are stored on every one of its characters, and each paragraph is ended by a '\r'
 * character that carries a format of its own. replace and the builders keep the two lists the same
 * length. paragraphs regroups characters into spans for toHtml. FieldFormatChange, whose members
 * are all optional, describes the edits that applyFormat spreads across a range and commonFormat
 * reads back.
 */
#include "FieldText.h"

#include <QStringList>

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

// Only these four characters are escaped, which covers both element text and quoted attribute
// values.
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
    // Writes six upper-case hex digits, zero-padded: red 255, green 128, blue 0 give "#FF8000".
    return QStringLiteral("#%1").arg((color.r << 16) | (color.g << 8) | color.b, 6, 16, QChar(u'0')).toUpper();
}

bool sameFont(const FieldFormat& a, const FieldFormat& b)
{
    // These are exactly the attributes a FONT tag writes. Bold, italic, underline and links go in
    // tags inside it, so spans that differ only in those share one FONT.
    return a.face == b.face && a.size == b.size && a.color == b.color && a.letterSpacing == b.letterSpacing
        && a.kerning == b.kerning;
}

QString pixels(double twips)
{
    // Converts twips to pixels in shortest form: 30 gives "1.5" and 240 gives "12".
    return QString::number(twips / 20);
}

QString fontTag(const FieldFormat& f)
{
    // SIZE is rounded to whole pixels, so 250 twips (12.5) and 260 twips both write 13.
    QString tag = QStringLiteral("<FONT FACE=\"%1\" SIZE=\"%2\" COLOR=\"%3\"")
                      .arg(escaped(f.face))
                      .arg(std::lround(f.size / 20))
                      .arg(colorName(f.color));
    // Letter spacing and kerning are written only when they are not at their defaults.
    if (f.letterSpacing != 0)
        tag += QStringLiteral(" LETTERSPACING=\"%1\"").arg(pixels(f.letterSpacing));
    if (f.kerning)
        tag += QStringLiteral(" KERNING=\"1\"");
    return tag + u'>';
}

// The TEXTFORMAT attributes of a paragraph whose margins, indents, leading
// or tab stops are not zero; empty when all are.
QString textFormatAttributes(const FieldFormat& f)
{
    QString out;
    auto add = [&](const char* name, double twips) {
        if (twips != 0)
            out += QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), pixels(twips));
    };
    add("LEFTMARGIN", f.leftMargin);
    add("RIGHTMARGIN", f.rightMargin);
    add("INDENT", f.indent);
    add("BLOCKINDENT", f.blockIndent);
    add("LEADING", f.leading);
    if (!f.tabStops.empty()) {
        QStringList stops;
        for (double stop : f.tabStops)
            stops << pixels(stop);
        out += QStringLiteral(" TABSTOPS=\"%1\"").arg(stops.join(u','));
    }
    return out;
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
        // Closing tags are prepended, so they come out in reverse order: <A><B>text</B></A>.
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
    // Once two values differ, the member stays unset for the rest of the scan.
    if (common && *common != value)
        common.reset();
}

} // namespace

FieldFormatChange FieldFormatChange::of(const FieldFormat& f)
{
    // Every member is set, so applying the result reproduces f whole. The values are listed in
    // FieldFormat's member order.
    return {f.face,     f.size,      f.color,       f.bold,   f.italic,      f.underline, f.url,
            f.letterSpacing, f.kerning, f.align, f.leftMargin, f.rightMargin, f.indent, f.blockIndent,
            f.leading,  f.bullet,    f.tabStops};
}

void FieldFormatChange::applyOnto(FieldFormatChange& o) const
{
    // Only members this change sets overwrite o; unset ones keep o's value, which is how a later
    // style layers over an earlier one.
    auto take = [](auto& to, const auto& from) {
        if (from)
            to = from;
    };
    take(o.face, face);
    take(o.size, size);
    take(o.color, color);
    take(o.bold, bold);
    take(o.italic, italic);
    take(o.underline, underline);
    take(o.url, url);
    take(o.letterSpacing, letterSpacing);
    take(o.kerning, kerning);
    take(o.align, align);
    take(o.leftMargin, leftMargin);
    take(o.rightMargin, rightMargin);
    take(o.indent, indent);
    take(o.blockIndent, blockIndent);
    take(o.leading, leading);
    take(o.bullet, bullet);
    take(o.tabStops, tabStops);
}

FieldFormatChange FieldFormatChange::characterParts() const
{
    // characterParts and paragraphParts together split a change with nothing left over and nothing
    // shared.
    FieldFormatChange out = *this;
    out.align.reset();
    out.leftMargin.reset();
    out.rightMargin.reset();
    out.indent.reset();
    out.blockIndent.reset();
    out.leading.reset();
    out.bullet.reset();
    out.tabStops.reset();
    return out;
}

FieldFormatChange FieldFormatChange::paragraphParts() const
{
    FieldFormatChange out;
    out.align = align;
    out.leftMargin = leftMargin;
    out.rightMargin = rightMargin;
    out.indent = indent;
    out.blockIndent = blockIndent;
    out.leading = leading;
    out.bullet = bullet;
    out.tabStops = tabStops;
    return out;
}

void FieldFormatChange::applyTo(FieldFormat& format) const
{
    // Unset members leave the format as it was.
    if (face) format.face = *face;
    if (size) format.size = *size;
    if (color) format.color = *color;
    if (bold) format.bold = *bold;
    if (italic) format.italic = *italic;
    if (underline) format.underline = *underline;
    if (url) format.url = *url;
    if (letterSpacing) format.letterSpacing = *letterSpacing;
    if (kerning) format.kerning = *kerning;
    if (align) format.align = *align;
    if (leftMargin) format.leftMargin = *leftMargin;
    if (rightMargin) format.rightMargin = *rightMargin;
    if (indent) format.indent = *indent;
    if (blockIndent) format.blockIndent = *blockIndent;
    if (leading) format.leading = *leading;
    if (bullet) format.bullet = *bullet;
    if (tabStops) format.tabStops = *tabStops;
}

FieldText FieldText::plain(const QString& text, const FieldFormat& format)
{
    FieldText out;
    // Going through replace turns "\r\n" and "\n" into paragraph ends.
    out.replace(0, 0, text, format);
    return out;
}

FieldText FieldText::html(const QString& markup, const FieldFormat& base, const MarkupOptions& options)
{
    return fromParagraphs(htmlFieldText(markup, base, options));
}

FieldText FieldText::fromParagraphs(const std::vector<FieldParagraph>& paragraphs)
{
    FieldText out;
    for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        const FieldParagraph& paragraph = paragraphs[p];
        // If a paragraph has no spans, its end character takes the paragraph's own format.
        FieldFormat last = paragraph.format;
        for (const FieldSpan& span : paragraph.spans) {
            // Each span's characters take the paragraph's layout, whatever paragraph parts the
            // span itself carried.
            last = withParagraphOf(span.format, paragraph.format);
            out.text_ += span.text;
            out.formats_.insert(out.formats_.end(), span.text.size(), last);
        }
        // An end goes only between paragraphs, so paragraphs "ab" and "c" give "ab\rc" with four
        // formats. The end takes the format of its paragraph's last span.
        if (p + 1 < paragraphs.size()) {
            out.text_ += ParagraphEnd;
            out.formats_.push_back(last);
        }
    }
    return out;
}

FieldFormat FieldText::formatAt(int index, const FieldFormat& fallback) const
{
    // With no characters there is nothing to read, so the caller's fallback is returned.
    if (formats_.empty())
        return fallback;
    // Out-of-range indexes clamp to the first or last character: -3 reads index 0, and size()
    // reads the last character.
    return formats_[std::size_t(std::clamp(index, 0, size() - 1))];
}

std::vector<FieldParagraph> FieldText::paragraphs(const FieldFormat& fallback) const
{
    // There is always at least one paragraph, even for empty text, and each paragraph takes the
    // format of its first character.
    std::vector<FieldParagraph> out(1);
    out.back().format = formatAt(0, fallback);
    for (int i = 0; i < size(); ++i) {
        const FieldFormat& format = formats_[std::size_t(i)];
        if (text_[i] == ParagraphEnd) {
            // An empty paragraph has only its end character, so it takes that end's format.
            if (out.back().spans.empty())
                out.back().format = format;
            out.emplace_back();
            // Text that ends in a paragraph end gives a last, empty paragraph with the end's
            // format, so "ab\r" yields two paragraphs.
            out.back().format = i + 1 < size() ? formats_[std::size_t(i + 1)] : format;
            continue;
        }
        auto& spans = out.back().spans;
        // Adjacent characters join one span only when their whole formats match, paragraph parts
        // included.
        if (spans.empty() || !(spans.back().format == format))
            spans.push_back({QString(), format});
        spans.back().text += text_[i];
    }
    return out;
}

QString FieldText::toHtml() const
{
    QString out;
    // For empty text the fallback is a default FieldFormat.
    for (const FieldParagraph& paragraph : paragraphs(formatAt(0, {}))) {
        const QString layout = textFormatAttributes(paragraph.format);
        // TEXTFORMAT wraps a paragraph only when at least one of its layout values is nonzero.
        if (!layout.isEmpty())
            out += QStringLiteral("<TEXTFORMAT%1>").arg(layout);
        // A bullet paragraph is written as LI, which carries no alignment.
        if (paragraph.format.bullet)
            out += QStringLiteral("<LI>");
        else
            out += QStringLiteral("<P ALIGN=\"%1\">").arg(alignName(paragraph.format.align));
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
        // An empty paragraph still gets a FONT, built from the first character's format, so its
        // face and size are written out.
        if (!font)
            out += fontTag(formatAt(0, {})) + QStringLiteral("</FONT>");
        else
            out += QStringLiteral("</FONT>");
        out += paragraph.format.bullet ? QStringLiteral("</LI>") : QStringLiteral("</P>");
        if (!layout.isEmpty())
            out += QStringLiteral("</TEXTFORMAT>");
    }
    return out;
}

void FieldText::replace(int begin, int end, const QString& text, const FieldFormat& format)
{
    // Indexes clamp into the text and end never comes before begin, so a reversed range inserts at
    // begin and removes nothing.
    begin = std::clamp(begin, 0, size());
    end = std::clamp(end, begin, size());
    QString normal;
    normal.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A "\r\n" pair becomes one paragraph end and a lone "\n" becomes one too, while a lone
        // '\r' already is one. "a\r\nb\nc" becomes "a\rb\rc".
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        normal += text[i] == u'\n' ? ParagraphEnd : text[i];
    }
    text_.replace(begin, end - begin, normal);
    // One format is removed per removed character and one added per inserted character, which
    // keeps formats_ as long as text_. Every new character shares the given format.
    formats_.erase(formats_.begin() + begin, formats_.begin() + end);
    formats_.insert(formats_.begin() + begin, std::size_t(normal.size()), format);
}

void FieldText::applyFormat(int begin, int end, const FieldFormatChange& change)
{
    begin = std::clamp(begin, 0, size());
    end = std::clamp(end, begin, size());
    // Character parts change only the range itself.
    const FieldFormatChange characters = change.characterParts();
    for (int i = begin; i < end; ++i)
        characters.applyTo(formats_[std::size_t(i)]);
    const FieldFormatChange paragraph = change.paragraphParts();
    // An empty range changes no paragraph, even when it sits inside one.
    if (paragraph.empty() || begin == end)
        return;
    // Every paragraph the range touches, its end included.
    while (begin > 0 && text_[begin - 1] != ParagraphEnd)
        --begin;
    // end moves forward until the character before it is a paragraph end, so that end is included.
    // In "ab\rcd" the range 1..2 grows to 0..3, covering "ab\r".
    while (end < size() && text_[end - 1] != ParagraphEnd)
        ++end;
    for (int i = begin; i < end; ++i)
        paragraph.applyTo(formats_[std::size_t(i)]);
}

FieldFormatChange FieldText::commonFormat(int begin, int end) const
{
    begin = std::clamp(begin, 0, size());
    end = std::clamp(end, begin, size());
    FieldFormatChange common;
    // An empty range yields a change with nothing set.
    if (begin == end)
        return common;
    // Starts from the first character's full format and drops each member that differs anywhere
    // later, so what remains is set only where the whole range agrees.
    common = FieldFormatChange::of(formats_[std::size_t(begin)]);
    for (int i = begin + 1; i < end; ++i) {
        const FieldFormat& f = formats_[std::size_t(i)];
        keepIfSame(common.face, f.face);
        keepIfSame(common.size, f.size);
        keepIfSame(common.color, f.color);
        keepIfSame(common.bold, f.bold);
        keepIfSame(common.italic, f.italic);
        keepIfSame(common.underline, f.underline);
        keepIfSame(common.url, f.url);
        keepIfSame(common.letterSpacing, f.letterSpacing);
        keepIfSame(common.kerning, f.kerning);
        keepIfSame(common.align, f.align);
        keepIfSame(common.leftMargin, f.leftMargin);
        keepIfSame(common.rightMargin, f.rightMargin);
        keepIfSame(common.indent, f.indent);
        keepIfSame(common.blockIndent, f.blockIndent);
        keepIfSame(common.leading, f.leading);
        keepIfSame(common.bullet, f.bullet);
        keepIfSame(common.tabStops, f.tabStops);
    }
    return common;
}

} // namespace engine::model
