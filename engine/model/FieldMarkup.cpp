/*
 * Turns a text field's plain text or its HTML-like markup into paragraphs of formatted spans.
 * htmlFieldText scans the characters and decodes entities into pending text. At each tag it
 * flushes that text into a Builder with the current format. A tag that changes the format pushes
 * the format it replaces onto a stack, and a closing tag pops back to it and may end a paragraph.
 * Style-sheet entries can add format, make a tag a block or hide its content. The Builder owns the
 * paragraph list and the state that decides when a new paragraph starts and whether a trailing
 * empty one is dropped.
 */
#include "FieldMarkup.h"

#include "FieldStyles.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace engine::model {
namespace {

struct Tag {
    QString name; // lower case
    bool closing = false;
    QHash<QString, QString> attributes; // names in lower case
};

// Splits a tag body such as "font size='12' color=#FF0000" into a lower-case name, a closing flag
// and attributes. Quoted values run to the matching quote and unquoted ones to white space. An
// attribute without '=' gets an empty value, and a later duplicate key replaces the earlier one.
Tag parseTag(QStringView body)
{
    Tag tag;
    qsizetype i = 0;
    auto skipSpace = [&] {
        while (i < body.size() && body[i].isSpace())
            ++i;
    };
    skipSpace();
    if (i < body.size() && body[i] == u'/') {
        tag.closing = true;
        ++i;
    }
    const qsizetype nameStart = i;
    while (i < body.size() && !body[i].isSpace() && body[i] != u'/')
        ++i;
    tag.name = body.mid(nameStart, i - nameStart).toString().toLower();
    while (i < body.size()) {
        skipSpace();
        const qsizetype keyStart = i;
        while (i < body.size() && body[i] != u'=' && !body[i].isSpace() && body[i] != u'/')
            ++i;
        const QString key = body.mid(keyStart, i - keyStart).toString().toLower();
        // A character that cannot start a key, such as a stray '=' or '/', is stepped over so the
        // loop always advances.
        if (key.isEmpty()) {
            ++i;
            continue;
        }
        skipSpace();
        QString value;
        if (i < body.size() && body[i] == u'=') {
            ++i;
            skipSpace();
            if (i < body.size() && (body[i] == u'"' || body[i] == u'\'')) {
                const QChar quote = body[i++];
                const qsizetype valueStart = i;
                while (i < body.size() && body[i] != quote)
                    ++i;
                value = body.mid(valueStart, i - valueStart).toString();
                // Steps past the closing quote; an unclosed quote takes the rest of the body.
                ++i;
            } else {
                const qsizetype valueStart = i;
                while (i < body.size() && !body[i].isSpace())
                    ++i;
                value = body.mid(valueStart, i - valueStart).toString();
            }
        }
        tag.attributes.insert(key, value);
    }
    return tag;
}

// Named entities, plus numeric ones in decimal ("#65") or hex ("#x41"), both giving 'A'. Zero,
// values past U+10FFFF and unknown names give nothing, and the caller then keeps the '&' as text.
std::optional<QString> entity(QStringView name)
{
    if (name == u"lt") return QStringLiteral("<");
    if (name == u"gt") return QStringLiteral(">");
    if (name == u"amp") return QStringLiteral("&");
    if (name == u"quot") return QStringLiteral("\"");
    if (name == u"apos") return QStringLiteral("'");
    if (name == u"nbsp") return QString(QChar(0xA0));
    if (name.startsWith(u'#')) {
        bool ok = false;
        const uint code = name.size() > 1 && (name[1] == u'x' || name[1] == u'X') ? name.mid(2).toUInt(&ok, 16)
                                                                                   : name.mid(1).toUInt(&ok, 10);
        if (ok && code > 0 && code <= 0x10FFFF) {
            const char32_t c = code;
            return QString::fromUcs4(&c, 1);
        }
    }
    return std::nullopt;
}

TextAlign alignFrom(const QString& value, TextAlign fallback)
{
    const QString v = value.toLower();
    if (v == u"left") return TextAlign::Left;
    if (v == u"right") return TextAlign::Right;
    if (v == u"center") return TextAlign::Center;
    if (v == u"justify") return TextAlign::Justify;
    return fallback;
}

// Six hex digits, with or without a leading '#': "FF8000" gives red 255, green 128, blue 0,
// opaque. Any other length gives nothing, even when it parses.
std::optional<Rgba> colorFrom(QString value)
{
    value = value.trimmed();
    if (value.startsWith(u'#'))
        value.remove(0, 1);
    bool ok = false;
    const uint rgb = value.toUInt(&ok, 16);
    if (!ok || value.size() != 6)
        return std::nullopt;
    return Rgba{std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb), 255};
}

// Pixels in markup attributes, as twips; 'fallback' when absent or not a
// number.
double twipsFrom(const QString& value, double fallback)
{
    bool ok = false;
    const double pixels = value.trimmed().toDouble(&ok);
    // Pixels to twips at 20 per pixel: "3" gives 60.
    return ok ? pixels * 20 : fallback;
}

// "1", "true": on; anything else given: off.
bool flagFrom(const QString& value)
{
    const QString v = value.trimmed().toLower();
    return v == u"1" || v == u"true";
}

// Comma-separated pixel stops.
std::vector<double> tabStopsFrom(const QString& value)
{
    std::vector<double> stops;
    for (const QString& part : value.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const double pixels = part.trimmed().toDouble(&ok);
        if (ok)
            stops.push_back(pixels * 20);
    }
    return stops;
}

// Builds paragraphs as text and breaks arrive. A paragraph takes its
// format from the first text in it, or from where it started while empty.
class Builder {
public:
    // Starts with one empty paragraph, so m_paragraphs.back() is always valid.
    explicit Builder(const FieldFormat& format) { m_paragraphs.push_back({format, {}}); }

    void text(const QString& text, const FieldFormat& format)
    {
        if (text.isEmpty())
            return;
        FieldParagraph& paragraph = m_paragraphs.back();
        // The first text of an empty paragraph replaces the format the paragraph was made with.
        if (paragraph.spans.empty())
            paragraph.format = format;
        auto& spans = paragraph.spans;
        // Spans of one format run together, so shaping sees whole words.
        if (!spans.empty() && spans.back().format == format)
            spans.back().text += text;
        else
            spans.push_back({text, format});
        // m_open marks a line with content that has not been ended; startParagraph uses it to
        // choose between opening a new paragraph and reformatting the empty one.
        m_open = true;
        m_closedByTag = false;
    }
    void breakLine(const FieldFormat& format)
    {
        m_paragraphs.push_back({format, {}});
        m_open = false;
        m_closedByTag = false;
    }
    void startParagraph(const FieldFormat& format)
    {
        if (m_open || !m_paragraphs.back().spans.empty())
            m_paragraphs.push_back({format, {}});
        else
            m_paragraphs.back().format = format;
        m_open = true;
        m_closedByTag = false;
    }
    void endParagraph(const FieldFormat& format)
    {
        // Always leaves a fresh empty paragraph and records that a tag closed the last one, so
        // finish can drop it if nothing follows.
        m_paragraphs.push_back({format, {}});
        m_open = false;
        m_closedByTag = true;
    }
    // Whether the line being built is empty or ends in a space.
    bool atSpace() const
    {
        const auto& spans = m_paragraphs.back().spans;
        return spans.empty() || spans.back().text.endsWith(u' ');
    }
    std::vector<FieldParagraph> finish()
    {
        // A closing </p> leaves no empty line after the last paragraph.
        if (m_closedByTag && !m_open && m_paragraphs.size() > 1 && m_paragraphs.back().spans.empty())
            m_paragraphs.pop_back();
        return std::move(m_paragraphs);
    }

private:
    std::vector<FieldParagraph> m_paragraphs;
    bool m_open = false;
    bool m_closedByTag = false;
};

// Line ends inside the text break lines; "\r\n" counts once.
void addTextWithBreaks(Builder& builder, const QString& text, const FieldFormat& format)
{
    QString pending;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            builder.text(pending, format);
            pending.clear();
            builder.breakLine(format);
            // "a\r\nb" gives the paragraphs "a" and "b", while "\n\r" gives two breaks.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            pending += c;
        }
    }
    // The text after the last break, or all of it when there is none.
    builder.text(pending, format);
}

bool isMarkupSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Each run of white space becomes one space, none at the start of a line.
void addCondensedText(Builder& builder, const QString& text, const FieldFormat& format)
{
    QString out;
    // Starting from the builder's state keeps text split by a tag from doubling a space: "a "
    // followed by " b" gives "a b".
    bool space = builder.atSpace();
    for (QChar c : text) {
        if (isMarkupSpace(c)) {
            if (!space)
                out += u' ';
            space = true;
        } else {
            out += c;
            space = false;
        }
    }
    builder.text(out, format);
}

// What a tag changes in the format of the text inside it.
void applyTag(const Tag& tag, FieldFormat& current)
{
    const auto has = [&](const char* name) { return tag.attributes.contains(QLatin1String(name)); };
    const auto value = [&](const char* name) { return tag.attributes.value(QLatin1String(name)); };
    if (tag.name == u"b") {
        current.bold = true;
    } else if (tag.name == u"i") {
        current.italic = true;
    } else if (tag.name == u"u") {
        current.underline = true;
    } else if (tag.name == u"a") {
        // An <a> without href sets an empty url.
        current.url = value("href");
    } else if (tag.name == u"p") {
        // An unknown or missing align value keeps the current one.
        current.align = alignFrom(value("align"), current.align);
    } else if (tag.name == u"li") {
        current.bullet = true;
    } else if (tag.name == u"textformat") {
        // Margins are held at zero or more, while indent, block indent and leading may go
        // negative.
        current.leftMargin = std::max(0.0, twipsFrom(value("leftmargin"), current.leftMargin));
        current.rightMargin = std::max(0.0, twipsFrom(value("rightmargin"), current.rightMargin));
        current.indent = twipsFrom(value("indent"), current.indent);
        current.blockIndent = twipsFrom(value("blockindent"), current.blockIndent);
        current.leading = twipsFrom(value("leading"), current.leading);
        if (has("tabstops"))
            current.tabStops = tabStopsFrom(value("tabstops"));
    } else if (tag.name == u"font") {
        if (has("face"))
            current.face = value("face");
        const QString size = value("size").trimmed();
        bool ok = false;
        const double points = size.toDouble(&ok);
        // With a current size of 240, size="+2" gives 240 + 40 = 280 and size="12" gives 240. The
        // size never goes below 20 twips, and a size of 0 or one that is not a number changes
        // nothing.
        if (ok && points != 0) {
            // Sizes are in pixels; a sign makes them relative.
            const double twips = points * 20;
            current.size = size.startsWith(u'+') || size.startsWith(u'-') ? current.size + twips : twips;
            current.size = std::max(20.0, current.size);
        }
        if (auto color = colorFrom(value("color")))
            current.color = *color;
        current.letterSpacing = twipsFrom(value("letterspacing"), current.letterSpacing);
        if (has("kerning"))
            current.kerning = flagFrom(value("kerning"));
    }
}

bool changesFormat(const QString& name)
{
    // The tags applyTag knows; htmlFieldText ignores any other tag unless a style names it.
    for (const char16_t* known : {u"font", u"b", u"i", u"u", u"a", u"p", u"li", u"textformat"}) {
        if (name == QStringView(known))
            return true;
    }
    return false;
}

} // namespace

FieldFormat defaultFieldFormat(const EditText& field)
{
    FieldFormat format;
    // A face a script named comes before the font's own; with neither, the face is empty.
    format.face = !field.fontName.isEmpty() ? field.fontName : field.font ? field.font->name : QString();
    format.size = field.fontHeight;
    format.color = field.color;
    format.align = field.align;
    format.leftMargin = field.leftMargin;
    format.rightMargin = field.rightMargin;
    format.indent = field.indent;
    format.leading = field.leading;
    if (field.font) {
        format.bold = field.font->bold;
        format.italic = field.font->italic;
    }
    return format;
}

FieldFormat withParagraphOf(FieldFormat format, const FieldFormat& paragraph)
{
    // Keeps the glyph properties of 'format' and takes every paragraph property from 'paragraph'.
    format.align = paragraph.align;
    format.leftMargin = paragraph.leftMargin;
    format.rightMargin = paragraph.rightMargin;
    format.indent = paragraph.indent;
    format.blockIndent = paragraph.blockIndent;
    format.leading = paragraph.leading;
    format.bullet = paragraph.bullet;
    format.tabStops = paragraph.tabStops;
    return format;
}

bool sameGlyphs(const FieldFormat& a, const FieldFormat& b)
{
    // Compares only what shapes and colours the glyphs; paragraph layout and url are left out.
    return a.face == b.face && a.size == b.size && a.color == b.color && a.bold == b.bold && a.italic == b.italic
        && a.underline == b.underline && a.letterSpacing == b.letterSpacing && a.kerning == b.kerning;
}

std::vector<FieldParagraph> plainFieldText(const QString& text, const FieldFormat& format)
{
    Builder builder(format);
    addTextWithBreaks(builder, text, format);
    return builder.finish();
}

std::vector<FieldParagraph> htmlFieldText(const QString& html, const FieldFormat& format, const MarkupOptions& options)
{
    Builder builder(format);
    // Each open tag keeps the format it leaves behind; closing returns to it.
    struct Open {
        QString name;
        FieldFormat outer;
        bool block = false; // a paragraph of its own
        bool hides = false; // its content is not shown
    };
    std::vector<Open> stack;
    FieldFormat current = format;
    int hidden = 0; // open tags that hide their content
    QString pending;
    // Text inside a hiding tag is dropped. Other text is added condensed or with its line breaks,
    // in the format current when the text ended.
    auto flush = [&] {
        if (hidden > 0)
            pending.clear();
        else if (options.condenseWhite)
            addCondensedText(builder, pending, current);
        else
            addTextWithBreaks(builder, pending, current);
        pending.clear();
    };

    qsizetype i = 0;
    while (i < html.size()) {
        const QChar c = html[i];
        if (c == u'&') {
            const qsizetype end = html.indexOf(u';', i);
            // The entity name may be at most nine characters between '&' and ';'. In "a & b; c"
            // the name is not known, so the '&' stays as text.
            if (end > i && end - i <= 10) {
                if (auto value = entity(QStringView(html).mid(i + 1, end - i - 1))) {
                    pending += *value;
                    i = end + 1;
                    continue;
                }
            }
            pending += c;
            ++i;
            continue;
        }
        if (c != u'<') {
            pending += c;
            ++i;
            continue;
        }
        const qsizetype end = html.indexOf(u'>', i);
        if (end < 0) {
            // A '<' with no '>' after it is kept as text up to the end.
            pending += html.mid(i);
            break;
        }
        const Tag tag = parseTag(QStringView(html).mid(i + 1, end - i - 1));
        i = end + 1;
        // Flushing before the tag takes effect gives the earlier text the format that was in force
        // before it.
        flush();
        if (tag.name == u"br") {
            if (hidden == 0)
                builder.breakLine(current);
            continue;
        }
        if (tag.closing) {
            // The nearest open tag of that name is closed along with every tag opened after it: in
            // "<b><i>x</b>", both close and the format returns to the one before <b>.
            auto it = std::find_if(stack.rbegin(), stack.rend(), [&](const Open& o) { return o.name == tag.name; });
            bool block = tag.name == u"p" || tag.name == u"li"; // even when never opened
            if (it != stack.rend()) {
                // A block that hid its content ends no paragraph when it closes.
                block = it->block && !it->hides;
                current = it->outer;
                // std::next(it).base() points at the matched entry itself, so the entry is closed
                // too, and hidden drops once for each hiding tag that closes.
                for (auto closed = std::next(it).base(); closed != stack.end(); ++closed)
                    hidden -= closed->hides ? 1 : 0;
                stack.erase(std::next(it).base(), stack.end());
            }
            if (block && hidden == 0)
                builder.endParagraph(current);
            continue;
        }
        const std::optional<FieldStyle> style = options.styles
            ? options.styles->styleOf(tag.name, tag.attributes.value(QStringLiteral("class")))
            : std::nullopt;
        if (!changesFormat(tag.name) && !style)
            continue; // unknown tags keep their content
        // The outer format is taken before applyTag changes current; <p> and <li> are blocks
        // unless a style says otherwise.
        Open open{tag.name, current, tag.name == u"p" || tag.name == u"li", false};
        applyTag(tag, current);
        if (style) {
            // The style's format is applied after the tag's own attributes.
            style->format.applyTo(current);
            if (style->display)
                open.block = *style->display == StyleDisplay::Block;
            // A style with an explicit display decides whether the tag is a block, and display
            // none hides its content.
            open.hides = style->display == StyleDisplay::None;
        }
        stack.push_back(open);
        hidden += open.hides ? 1 : 0;
        // Inside a hidden tag no paragraph starts.
        if (open.block && hidden == 0)
            builder.startParagraph(current);
    }
    // Text after the last tag.
    flush();
    return builder.finish();
}

} // namespace engine::model
