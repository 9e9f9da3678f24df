/*
 * Lays out a text field's content as lines of positioned items, then answers caret, hit-test,
 * scroll and selection questions from that layout. Layouter::run handles each paragraph in turn.
 * It makes one item per character, measures each one in the embedded font or a device font,
 * applies kerning, marks where lines may break, fills lines greedily and then places each line
 * with its alignment. Styles are shared by index among items with the same glyph format. m_index
 * counts UTF-16 units across the whole field, plus one for each paragraph end, so item and line
 * indices are caret positions. The free functions after the class only read the finished
 * FieldLayout.
 */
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

// The next tab stop right of 'x' (twips from the paragraph's left edge).
double nextTabStop(const std::vector<double>& stops, double x)
{
    // The first stop strictly past x wins, in stored order, so a tab standing exactly on a stop
    // goes on to the next one.
    for (double stop : stops) {
        if (stop > x)
            return stop;
    }
    // Past the last given stop, tabs stop at the regular interval.
    return (std::floor(x / model::DefaultTabInterval) + 1) * model::DefaultTabInterval;
}

bool isTab(const FieldItem& item)
{
    // Every item holds at least one code unit (a character, a surrogate pair, an asterisk or a
    // bullet), so at(0) always exists.
    return item.text.at(0) == u'\t';
}

class Layouter {
public:
    Layouter(const model::EditText& field, DeviceFamilies& families) : m_field(field), m_families(families) {}

    FieldLayout run(const model::FieldText& content)
    {
        const FieldFormat base = model::defaultFieldFormat(m_field);
        const auto paragraphs = content.paragraphs(base);
        m_defaultStyle = styleFor(base);
        // Lines stack downward from here; placeLine advances m_nextTop past each line and its
        // leading.
        m_nextTop = m_field.bounds.top() + FieldGutter;
        for (const model::FieldParagraph& paragraph : paragraphs) {
            layParagraph(paragraph);
            // Counting the paragraph end as a character makes the next paragraph's first line
            // begin one past this one's last line end; lineOf relies on that gap.
            ++m_index; // the paragraph's end
        }
        return std::move(m_layout);
    }

private:
    // Where a paragraph's lines may go.
    struct Frame {
        double left = 0;  // field space, where lines start before indent
        double width = 0; // room for every line, before indent
        double indent = 0; // first line
        double leading = 0;
        const model::FieldFormat* format = nullptr;
    };

    // Styles only grow, so an index returned here stays valid for the whole layout, unlike a
    // reference into the vector.
    std::size_t styleFor(const FieldFormat& format)
    {
        for (std::size_t i = 0; i < m_layout.styles.size(); ++i) {
            if (model::sameGlyphs(m_layout.styles[i].format, format))
                return i; // links and paragraph parts do not change glyphs
        }
        FieldRunStyle style;
        style.format = format;
        const model::Font* font = m_field.font.get();
        const bool sameFace = font && (format.face.isEmpty() || format.face == font->name);
        // The embedded font is used only when the field asks for outlines, the face matches or is
        // unnamed, and the font has glyphs and a positive em size; anything else falls back to a
        // device font.
        if (m_field.useOutlines && sameFace && !font->glyphs.empty() && font->emSize > 0) {
            style.embedded = font;
            const double scale = format.size / font->emSize;
            // For example, with emSize 1024, size 240 and a stored ascent of 900, the scale is
            // 0.234 and the ascent about 211.
            style.ascent = font->hasLayout && font->ascent > 0 ? font->ascent * scale : DeviceAscent * format.size;
            style.descent = font->hasLayout && font->descent > 0 ? font->descent * scale : DeviceDescent * format.size;
        } else {
            style.device = m_families.font(format.face.isEmpty() ? QStringLiteral("_serif") : format.face,
                                      int(std::lround(format.size)), format.bold, format.italic);
            style.device.setUnderline(format.underline);
            style.ascent = DeviceAscent * format.size;
            style.descent = DeviceDescent * format.size;
        }
        m_layout.styles.push_back(std::move(style));
        return m_layout.styles.size() - 1;
    }

    // 'glyph' is set only for embedded fonts; it stays empty for a missing glyph, which then takes
    // no width and is not drawn.
    double advanceOf(const FieldRunStyle& style, const QString& ch, std::optional<std::size_t>& glyph)
    {
        if (ch.at(0) == u'\t')
            return 0; // tabs take their width where they stand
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
            // For example, with emSize 1024, size 240 and an outline reaching x 500, the advance
            // is (500 + 51.2) × 0.234, about 129.
            return (outline.isEmpty() ? font.emSize / 3 : outline.boundingRect().right() + font.emSize / 20) * scale;
        }
        return QFontMetricsF(style.device).horizontalAdvance(ch);
    }

    Frame frameOf(const model::FieldParagraph& paragraph) const
    {
        const model::FieldFormat& f = paragraph.format;
        const double bullet = f.bullet ? BulletIndentEms * f.size : 0;
        const QRectF& b = m_field.bounds;
        Frame frame;
        // With a bullet, its width is reserved at the left; addBullet later subtracts it again to
        // place the bullet itself.
        frame.left = b.left() + FieldGutter + f.leftMargin + f.blockIndent + bullet;
        // Clamped at zero so a field narrower than its margins gets no room rather than negative
        // room.
        frame.width = std::max(0.0, b.width() - 2 * FieldGutter - f.leftMargin - f.blockIndent - bullet - f.rightMargin);
        frame.indent = f.indent;
        frame.leading = f.leading;
        frame.format = &f;
        return frame;
    }

    void layParagraph(const model::FieldParagraph& paragraph)
    {
        const Frame frame = frameOf(paragraph);
        // Items and the paragraph's text, so break opportunities map onto items.
        std::vector<FieldItem> items;
        // offsets[i] is where item i starts in 'text', so that break positions from the boundary
        // finder can be turned back into item numbers.
        std::vector<qsizetype> offsets;
        QString text;
        for (const model::FieldSpan& span : paragraph.spans) {
            const std::size_t style = styleFor(span.format);
            const QString& source = span.text;
            for (qsizetype i = 0; i < source.size();) {
                // A high surrogate with a following unit makes a two-unit item; a lone one at the
                // end stays a single unit.
                const qsizetype length = source[i].isHighSurrogate() && i + 1 < source.size() ? 2 : 1;
                FieldItem item;
                // A password shows one asterisk per character.
                item.text = m_field.password ? QStringLiteral("*") : source.mid(i, length);
                item.style = style;
                item.index = m_index;
                m_index += int(length);
                item.advance = advanceOf(m_layout.styles[style], item.text, item.glyph);
                // Tabs skip letter spacing because their advance is overwritten with the distance
                // to the next tab stop during line filling.
                if (!isTab(item))
                    item.advance += span.format.letterSpacing;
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
            // Boundaries at 0 and at the end of the text mark nothing. The item cursor moves to
            // the first item starting at or after each boundary.
            for (qsizetype pos = finder.toNextBoundary(); pos > 0 && pos < text.size(); pos = finder.toNextBoundary()) {
                while (item < offsets.size() && offsets[item] < pos)
                    ++item;
                if (item < items.size())
                    breakBefore[item] = true;
            }
        }

        bool firstLine = true;
        std::size_t start = 0;
        // Because this is a do-while, an empty paragraph still yields one empty line with the
        // paragraph's height.
        do {
            const double indent = firstLine ? frame.indent : 0;
            const double room = frame.width - indent;
            std::size_t end = items.size();
            double x = 0;
            std::size_t lastBreak = start;
            for (std::size_t i = start; i < items.size(); ++i) {
                if (breakBefore[i] && i > start)
                    lastBreak = i;
                FieldItem& item = items[i];
                if (isTab(item))
                    item.advance = nextTabStop(frame.format->tabStops, indent + x) - (indent + x);
                x += item.advance;
                // Spaces never trigger a break, so trailing spaces may hang past the edge. i >
                // start keeps at least one item per line, so the loop always advances.
                if (m_field.wordWrap && x > room && !item.text.at(0).isSpace() && i > start) {
                    // Break at the last opportunity; a word wider than the
                    // field is cut where it overflows.
                    end = lastBreak > start ? lastBreak : i;
                    break;
                }
            }
            placeLine(items, start, end, frame, indent, end == items.size());
            if (firstLine && frame.format->bullet)
                addBullet(frame);
            start = end;
            firstLine = false;
        } while (start < items.size());
    }

    // Pairs the embedded font's kerning table names move closer or apart,
    // where the text asks for kerning.
    void applyKerning(std::vector<FieldItem>& items) const
    {
        for (std::size_t i = 1; i < items.size(); ++i) {
            const FieldRunStyle& style = m_layout.styles[items[i].style];
            if (!style.embedded || !style.format.kerning || style.embedded->kerning.empty()
                || items[i - 1].style != items[i].style)
                continue;
            const auto& kerning = style.embedded->kerning;
            auto it = kerning.find({items[i - 1].text.toUcs4().value(0), items[i].text.toUcs4().value(0)});
            if (it != kerning.end())
                items[i - 1].advance += it->second * style.format.size / style.embedded->emSize;
        }
    }

    // The bullet of the line just placed, where the paragraph's text would
    // start without it, in the style of its first character.
    void addBullet(const Frame& frame)
    {
        FieldLine& line = m_layout.lines.back();
        FieldItem bullet;
        bullet.text = QStringLiteral("\u2022");
        bullet.style = line.items.empty() ? styleFor(*frame.format) : line.items.front().style;
        bullet.advance = advanceOf(m_layout.styles[bullet.style], bullet.text, bullet.glyph);
        bullet.x = frame.left - BulletIndentEms * frame.format->size + frame.indent;
        bullet.index = line.begin;
        line.bullet = std::move(bullet);
    }

    void placeLine(const std::vector<FieldItem>& items, std::size_t begin, std::size_t end, const Frame& frame,
                   double indent, bool lastOfParagraph)
    {
        FieldLine line;
        // An empty paragraph has no items, so both ends fall back to m_index, its end position,
        // which gives begin == end.
        line.begin = begin < items.size() ? items[begin].index : m_index;
        line.end = end < items.size() ? items[end].index : m_index;
        double ascent = 0, descent = 0;
        double x = 0;
        double width = 0;
        for (std::size_t i = begin; i < end; ++i) {
            FieldItem item = items[i];
            item.x = x;
            x += item.advance;
            // width stops at the last non-space item: for "ab  " with advances of 100, x reaches
            // 400 but width is 200, so trailing spaces do not affect alignment.
            if (!item.text.at(0).isSpace() || isTab(item))
                width = x;
            ascent = std::max(ascent, m_layout.styles[item.style].ascent);
            descent = std::max(descent, m_layout.styles[item.style].descent);
            line.items.push_back(std::move(item));
        }
        // An empty line still takes its height from the paragraph's own format.
        if (line.items.empty()) {
            const std::size_t style = styleFor(*frame.format);
            ascent = m_layout.styles[style].ascent;
            descent = m_layout.styles[style].descent;
        }
        const model::TextAlign align = frame.format->align;
        const double room = frame.width - indent;
        double shift = frame.left + indent;
        // For example, with room 1000 and width 600, right alignment adds 400 and centring adds
        // 200.
        if (align == model::TextAlign::Right)
            shift += room - width;
        else if (align == model::TextAlign::Center)
            shift += (room - width) / 2;
        // A justified line, except a paragraph's last, widens its spaces
        // to meet the right edge.
        double spread = 0;
        // Only spaces before the last visible character count as gaps. For example, room 1000,
        // width 880 and 3 gaps give a spread of 40; each space pushes every later item 40 further
        // right.
        if (align == model::TextAlign::Justify && !lastOfParagraph && width < room) {
            int gaps = 0;
            for (const FieldItem& item : line.items) {
                if (item.x + item.advance > width)
                    break;
                gaps += item.text.at(0) == u' ' ? 1 : 0;
            }
            spread = gaps ? (room - width) / gaps : 0;
        }
        double extra = 0;
        for (FieldItem& item : line.items) {
            item.x += shift + extra;
            if (spread > 0 && item.text.at(0) == u' ')
                extra += spread;
        }
        line.width = width;
        line.x = shift;
        // Equals width plus the margins, block indent, bullet and line indent, so contentWidth
        // measures the whole occupied span.
        line.extent = m_field.bounds.width() - 2 * FieldGutter - room + width;
        line.top = m_nextTop;
        line.baseline = m_nextTop + ascent;
        line.bottom = line.baseline + descent;
        // Leading follows every line, including a paragraph's last.
        m_nextTop = line.bottom + frame.leading;
        m_layout.lines.push_back(std::move(line));
    }

    const model::EditText& m_field;
    DeviceFamilies& m_families;
    FieldLayout m_layout;
    std::size_t m_defaultStyle = 0;
    double m_nextTop = 0;
    int m_index = 0; // of the next character in the field's text
};

} // namespace

FieldLayout layoutField(const model::EditText& look, const model::FieldText& content, DeviceFamilies& families)
{
    return Layouter(look, families).run(content);
}

FieldLayout layoutField(const model::EditText& look, const model::FieldText& content)
{
    // Without a caller's DeviceFamilies, each call builds its own.
    DeviceFamilies families;
    return layoutField(look, content, families);
}

FieldLayout layoutField(const model::EditText& field)
{
    const model::FieldFormat format = model::defaultFieldFormat(field);
    // The field's initial text, read as HTML or plain text as the field says, in its default
    // format.
    return layoutField(field, field.html ? model::FieldText::html(field.initialText, format)
                                         : model::FieldText::plain(field.initialText, format));
}

double contentWidth(const FieldLayout& layout)
{
    double width = 0;
    for (const FieldLine& line : layout.lines)
        width = std::max(width, line.extent);
    return width;
}

QSizeF textExtent(const FieldLayout& layout)
{
    double width = 0;
    for (const FieldLine& line : layout.lines)
        width = std::max(width, line.width);
    // Measured from the first line's top to the last line's bottom, leading between lines
    // included; zero for an empty layout.
    const double height = layout.lines.empty() ? 0 : layout.lines.back().bottom - layout.lines.front().top;
    return {width, height};
}

} // namespace engine::render

namespace engine::render {

namespace {

// x of the caret before 'index' on 'line'.
double caretX(const FieldLine& line, int index)
{
    // Items are in index order, so the first one at or past 'index' is where the caret stands;
    // past all items it goes after the last one.
    for (const FieldItem& item : line.items) {
        if (item.index >= index)
            return item.x;
    }
    if (line.items.empty())
        return line.x;
    const FieldItem& last = line.items.back();
    return last.x + last.advance;
}

const FieldLine* lineOf(const FieldLayout& layout, int index)
{
    for (const FieldLine& line : layout.lines) {
        // Normally an index equal to a line's end belongs to the next line, as with the caret
        // after a soft wrap. The last line keeps it.
        if (index < line.end || (index == line.end && &line == &layout.lines.back()))
            return &line;
        // The caret after a line's last character, where a paragraph ends.
        if (index == line.end && (&line + 1)->begin > line.end)
            return &line;
    }
    return layout.lines.empty() ? nullptr : &layout.lines.back();
}

} // namespace

double scrollOffset(const FieldLayout& layout, int scroll)
{
    if (layout.lines.empty())
        return 0;
    // 'scroll' is a 1-based line number clamped into range: scroll 3 gives lines[2].top minus
    // lines[0].top, and 0 or less acts as 1.
    const std::size_t top = std::size_t(std::clamp(scroll, 1, int(layout.lines.size())) - 1);
    return layout.lines[top].top - layout.lines.front().top;
}

QRectF caretBox(const FieldLayout& layout, int index)
{
    const FieldLine* line = lineOf(layout, index);
    if (!line)
        return {};
    // A zero-width box as tall as the line; an empty layout gives an empty rectangle.
    return QRectF(caretX(*line, index), line->top, 0, line->bottom - line->top);
}

int caretIndexAt(const FieldLayout& layout, QPointF point)
{
    if (layout.lines.empty())
        return 0;
    const FieldLine* line = &layout.lines.back();
    for (const FieldLine& candidate : layout.lines) {
        // Picks the first line whose bottom lies below the point; points below every line fall to
        // the last line.
        if (point.y() < candidate.bottom) {
            line = &candidate;
            break;
        }
    }
    for (const FieldItem& item : line->items) {
        if (item.index >= line->end)
            break;
        // The caret goes to the nearer side of the item: for x 100 and advance 40, a point at 119
        // lands before it and one at 121 after it.
        if (point.x() < item.x + item.advance / 2)
            return item.index;
    }
    return line->end;
}

std::vector<QRectF> selectionBands(const FieldLayout& layout, int begin, int end)
{
    std::vector<QRectF> bands;
    if (begin >= end)
        return bands;
    for (const FieldLine& line : layout.lines) {
        if (line.end < begin || line.begin >= end)
            continue;
        const double left = caretX(line, std::max(begin, line.begin));
        double right = caretX(line, std::min(end, line.end));
        // When the selection runs past this line's end, the band reaches 80 units beyond the last
        // character.
        if (end > line.end)
            right += 80; // the paragraph end counts as selected too
        // Zero-width bands, such as a line touching the selection only at its end, are dropped.
        if (right > left)
            bands.emplace_back(left, line.top, right - left, line.bottom - line.top);
    }
    return bands;
}

} // namespace engine::render
