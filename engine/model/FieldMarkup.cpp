#include "FieldMarkup.h"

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

// Builds paragraphs as text and breaks arrive.
class Builder {
public:
    explicit Builder(TextAlign align) : m_align(align) { m_paragraphs.push_back({align, {}}); }

    void text(const QString& text, const FieldFormat& format)
    {
        if (text.isEmpty())
            return;
        auto& spans = m_paragraphs.back().spans;
        // Spans of one format run together, so shaping sees whole words.
        if (!spans.empty() && sameFormat(spans.back().format, format))
            spans.back().text += text;
        else
            spans.push_back({text, format});
        m_open = true;
        m_closedByTag = false;
    }
    void breakLine()
    {
        m_paragraphs.push_back({m_paragraphs.back().align, {}});
        m_open = false;
        m_closedByTag = false;
    }
    void startParagraph(TextAlign align)
    {
        if (m_open || !m_paragraphs.back().spans.empty())
            m_paragraphs.push_back({align, {}});
        else
            m_paragraphs.back().align = align;
        m_open = true;
        m_closedByTag = false;
    }
    void endParagraph()
    {
        m_paragraphs.push_back({m_align, {}});
        m_open = false;
        m_closedByTag = true;
    }
    std::vector<FieldParagraph> finish()
    {
        // A closing </p> leaves no empty line after the last paragraph.
        if (m_closedByTag && !m_open && m_paragraphs.size() > 1 && m_paragraphs.back().spans.empty())
            m_paragraphs.pop_back();
        return std::move(m_paragraphs);
    }

private:
    static bool sameFormat(const FieldFormat& a, const FieldFormat& b) { return a == b; }

    TextAlign m_align;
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
            builder.breakLine();
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            pending += c;
        }
    }
    builder.text(pending, format);
}

} // namespace

FieldFormat defaultFieldFormat(const EditText& field)
{
    FieldFormat format;
    format.face = !field.fontName.isEmpty() ? field.fontName : field.font ? field.font->name : QString();
    format.size = field.fontHeight;
    format.color = field.color;
    format.align = field.align;
    if (field.font) {
        format.bold = field.font->bold;
        format.italic = field.font->italic;
    }
    return format;
}

std::vector<FieldParagraph> plainFieldText(const QString& text, const FieldFormat& format, TextAlign align)
{
    Builder builder(align);
    addTextWithBreaks(builder, text, format);
    return builder.finish();
}

std::vector<FieldParagraph> htmlFieldText(const QString& html, const FieldFormat& format, TextAlign align)
{
    Builder builder(align);
    // Each open tag pushes the format it leaves behind; closing pops to it.
    std::vector<std::pair<QString, FieldFormat>> stack;
    FieldFormat current = format;
    QString pending;
    auto flush = [&] {
        addTextWithBreaks(builder, pending, current);
        pending.clear();
    };

    qsizetype i = 0;
    while (i < html.size()) {
        const QChar c = html[i];
        if (c == u'&') {
            const qsizetype end = html.indexOf(u';', i);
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
            pending += html.mid(i);
            break;
        }
        const Tag tag = parseTag(QStringView(html).mid(i + 1, end - i - 1));
        i = end + 1;
        flush();
        if (tag.name == u"br") {
            builder.breakLine();
            continue;
        }
        if (tag.name == u"p" || tag.name == u"li") {
            if (tag.closing) {
                builder.endParagraph();
            } else {
                builder.startParagraph(alignFrom(tag.attributes.value(QStringLiteral("align")), align));
                if (tag.name == u"li")
                    builder.text(QStringLiteral("\u2022 "), current);
            }
            continue;
        }
        if (tag.name != u"font" && tag.name != u"b" && tag.name != u"i" && tag.name != u"u" && tag.name != u"a")
            continue; // textformat, span and the like change nothing drawn here
        if (tag.closing) {
            for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
                if (it->first == tag.name) {
                    current = it->second;
                    stack.erase(std::next(it).base(), stack.end());
                    break;
                }
            }
            continue;
        }
        stack.emplace_back(tag.name, current);
        if (tag.name == u"b")
            current.bold = true;
        else if (tag.name == u"i")
            current.italic = true;
        else if (tag.name == u"u")
            current.underline = true;
        else if (tag.name == u"a")
            current.url = tag.attributes.value(QStringLiteral("href"));
        else {
            if (tag.attributes.contains(QStringLiteral("face")))
                current.face = tag.attributes.value(QStringLiteral("face"));
            const QString size = tag.attributes.value(QStringLiteral("size")).trimmed();
            bool ok = false;
            const double points = size.toDouble(&ok);
            if (ok && points != 0) {
                // Sizes are in pixels; a sign makes them relative.
                const double twips = points * 20;
                current.size = size.startsWith(u'+') || size.startsWith(u'-') ? current.size + twips : twips;
                current.size = std::max(20.0, current.size);
            }
            if (auto color = colorFrom(tag.attributes.value(QStringLiteral("color"))))
                current.color = *color;
        }
    }
    flush();
    return builder.finish();
}

} // namespace engine::model
