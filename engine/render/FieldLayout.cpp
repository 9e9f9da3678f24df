#include "FieldLayout.h"

#include "DeviceFont.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace engine::render {
namespace {

// Device fonts are spaced with the proportions of the faces movies were
// authored with (Windows' Arial and SimSun sit close to these), not with the
// stand-in's own, which for Noto CJK are much taller.
constexpr double DeviceAscent = 0.9;
constexpr double DeviceDescent = 0.2;

class Layouter {
public:
    explicit Layouter(const model::EditText& field) : m_field(field) {}

    FieldLayout run()
    {
        const FieldFormat base = defaultFieldFormat(m_field);
        const auto paragraphs = m_field.html ? htmlFieldText(m_field.initialText, base, m_field.align)
                                             : plainFieldText(m_field.initialText, base, m_field.align);
        m_defaultStyle = styleFor(base);
        const QRectF& b = m_field.bounds;
        m_left = b.left() + FieldGutter + m_field.leftMargin;
        m_width = std::max(0.0, b.width() - 2 * FieldGutter - m_field.leftMargin - m_field.rightMargin);
        m_nextTop = b.top() + FieldGutter;
        for (const FieldParagraph& paragraph : paragraphs)
            layParagraph(paragraph);
        return std::move(m_layout);
    }

private:
    std::size_t styleFor(const FieldFormat& format)
    {
        for (std::size_t i = 0; i < m_layout.styles.size(); ++i) {
            const FieldFormat& f = m_layout.styles[i].format;
            if (f.face == format.face && f.size == format.size && f.color == format.color && f.bold == format.bold
                && f.italic == format.italic && f.underline == format.underline)
                return i;
        }
        FieldRunStyle style;
        style.format = format;
        const model::Font* font = m_field.font.get();
        const bool sameFace = font && (format.face.isEmpty() || format.face == font->name);
        if (m_field.useOutlines && sameFace && !font->glyphs.empty() && font->emSize > 0) {
            style.embedded = font;
            const double scale = format.size / font->emSize;
            style.ascent = font->hasLayout && font->ascent > 0 ? font->ascent * scale : DeviceAscent * format.size;
            style.descent = font->hasLayout && font->descent > 0 ? font->descent * scale : DeviceDescent * format.size;
        } else {
            style.device = deviceFont(format.face.isEmpty() ? QStringLiteral("_serif") : format.face,
                                      int(std::lround(format.size)), format.bold, format.italic);
            style.device.setUnderline(format.underline);
            style.ascent = DeviceAscent * format.size;
            style.descent = DeviceDescent * format.size;
        }
        m_layout.styles.push_back(std::move(style));
        return m_layout.styles.size() - 1;
    }

    double advanceOf(const FieldRunStyle& style, const QString& ch, std::optional<std::size_t>& glyph)
    {
        if (style.embedded) {
            const model::Font& font = *style.embedded;
            const char32_t code = ch.toUcs4().value(0);
            glyph = font.glyphFor(code);
            if (!glyph)
                return 0; // the author did not embed it: nothing shows
            const double scale = style.format.size / font.emSize;
            const model::Glyph& g = font.glyphs[*glyph];
            if (font.hasLayout)
                return g.advance * scale;
            // Without layout only the outline tells how wide a glyph is.
            const QPainterPath& outline = font.outline(*glyph);
            return (outline.isEmpty() ? font.emSize / 3 : outline.boundingRect().right() + font.emSize / 20) * scale;
        }
        return QFontMetricsF(style.device).horizontalAdvance(ch);
    }

    void layParagraph(const FieldParagraph& paragraph)
    {
        // Items and the paragraph's text, so break opportunities map onto items.
        std::vector<FieldItem> items;
        std::vector<qsizetype> offsets;
        QString text;
        for (const FieldSpan& span : paragraph.spans) {
            const std::size_t style = styleFor(span.format);
            const QString source = m_field.password ? QString(span.text.toUcs4().size(), u'*') : span.text;
            for (qsizetype i = 0; i < source.size();) {
                const qsizetype length = source[i].isHighSurrogate() && i + 1 < source.size() ? 2 : 1;
                FieldItem item;
                item.text = source.mid(i, length);
                item.style = style;
                item.advance = advanceOf(m_layout.styles[style], item.text, item.glyph);
                offsets.push_back(text.size());
                text += item.text;
                items.push_back(std::move(item));
                i += length;
            }
        }

        applyKerning(items);

        std::vector<bool> breakBefore(items.size(), false);
        if (m_field.wordWrap && !items.empty()) {
            QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
            std::size_t item = 0;
            for (qsizetype pos = finder.toNextBoundary(); pos > 0 && pos < text.size(); pos = finder.toNextBoundary()) {
                while (item < offsets.size() && offsets[item] < pos)
                    ++item;
                if (item < items.size())
                    breakBefore[item] = true;
            }
        }

        bool firstLine = true;
        std::size_t start = 0;
        do {
            const double indent = firstLine ? m_field.indent : 0;
            const double room = m_width - indent;
            std::size_t end = items.size();
            if (m_field.wordWrap) {
                double x = 0;
                std::size_t lastBreak = start;
                for (std::size_t i = start; i < items.size(); ++i) {
                    if (breakBefore[i] && i > start)
                        lastBreak = i;
                    x += items[i].advance;
                    if (x > room && !items[i].text.at(0).isSpace() && i > start) {
                        // Break at the last opportunity; a word wider than the
                        // field is cut where it overflows.
                        end = lastBreak > start ? lastBreak : i;
                        break;
                    }
                }
            }
            placeLine(items, start, end, indent, paragraph.align, end == items.size());
            start = end;
            firstLine = false;
        } while (start < items.size());
    }

    // Pairs the embedded font's kerning table names move closer or apart.
    void applyKerning(std::vector<FieldItem>& items) const
    {
        for (std::size_t i = 1; i < items.size(); ++i) {
            const FieldRunStyle& style = m_layout.styles[items[i].style];
            if (!style.embedded || style.embedded->kerning.empty() || items[i - 1].style != items[i].style)
                continue;
            const auto& kerning = style.embedded->kerning;
            auto it = kerning.find({items[i - 1].text.toUcs4().value(0), items[i].text.toUcs4().value(0)});
            if (it != kerning.end())
                items[i - 1].advance += it->second * style.format.size / style.embedded->emSize;
        }
    }

    void placeLine(const std::vector<FieldItem>& items, std::size_t begin, std::size_t end, double indent,
                   model::TextAlign align, bool lastOfParagraph)
    {
        FieldLine line;
        double ascent = 0, descent = 0;
        double x = 0;
        double width = 0;
        for (std::size_t i = begin; i < end; ++i) {
            FieldItem item = items[i];
            item.x = x;
            x += item.advance;
            if (!item.text.at(0).isSpace())
                width = x;
            ascent = std::max(ascent, m_layout.styles[item.style].ascent);
            descent = std::max(descent, m_layout.styles[item.style].descent);
            line.items.push_back(std::move(item));
        }
        if (line.items.empty()) {
            ascent = m_layout.styles[m_defaultStyle].ascent;
            descent = m_layout.styles[m_defaultStyle].descent;
        }
        const double room = m_width - indent;
        double shift = m_left + indent;
        if (align == model::TextAlign::Right)
            shift += room - width;
        else if (align == model::TextAlign::Center)
            shift += (room - width) / 2;
        // A justified line, except a paragraph's last, widens its spaces
        // to meet the right edge.
        double spread = 0;
        if (align == model::TextAlign::Justify && !lastOfParagraph && width < room) {
            int gaps = 0;
            for (const FieldItem& item : line.items) {
                if (item.x + item.advance > width)
                    break;
                gaps += item.text.at(0).isSpace() ? 1 : 0;
            }
            spread = gaps ? (room - width) / gaps : 0;
        }
        double extra = 0;
        for (FieldItem& item : line.items) {
            item.x += shift + extra;
            if (spread > 0 && item.text.at(0).isSpace())
                extra += spread;
        }
        line.width = width;
        line.baseline = m_nextTop + ascent;
        m_nextTop = line.baseline + descent + m_field.leading;
        m_layout.lines.push_back(std::move(line));
    }

    const model::EditText& m_field;
    FieldLayout m_layout;
    std::size_t m_defaultStyle = 0;
    double m_left = 0;
    double m_width = 0;
    double m_nextTop = 0;
};

} // namespace

FieldLayout layoutField(const model::EditText& field)
{
    return Layouter(field).run();
}

} // namespace engine::render
