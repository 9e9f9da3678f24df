#include "EditTextPainter.h"

#include "FieldLayout.h"
#include "FillBrush.h"
#include "RenderCache.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace engine::render {

namespace {

// The selection shows as a light blue band behind the text.
constexpr model::Rgba SelectionColor{168, 206, 255, 255};
// The caret is a hairline one device pixel wide.
constexpr double CaretWidth = 0;

// The selection, and the caret line where text can be typed and the blink
// shows it.
void paintCaret(QPainter& painter, const FieldLayout& layout, const timeline::FieldCaret& caret, bool editable,
                const QTransform& toDevice, const model::ColorTransform& cx)
{
    painter.setTransform(toDevice);
    for (const QRectF& band : selectionBands(layout, caret.begin(), caret.end()))
        painter.fillRect(band, toQColor(cx.apply(SelectionColor)));
    if (caret.begin() != caret.end() || !editable)
        return;
    const QRectF box = caretBox(layout, caret.position);
    const FieldRunStyle& style = layout.styles.empty() ? FieldRunStyle() : layout.styles.front();
    painter.setPen(QPen(toQColor(cx.apply(style.format.color)), CaretWidth));
    painter.drawLine(box.topLeft(), box.bottomLeft());
}

// Embedded glyphs one by one; device text a run of one style at a time, so
// the font shapes whole words. A run ends where the layout moved a
// character (justified spaces, tabs).
void paintItems(QPainter& painter, const FieldLayout& layout, const FieldLine& line,
                const std::vector<FieldItem>& items, const QTransform& textToDevice, const model::ColorTransform& cx)
{
    constexpr double SamePlace = 0.5; // twips
    std::size_t i = 0;
    while (i < items.size()) {
        const FieldItem& first = items[i];
        const FieldRunStyle& style = layout.styles[first.style];
        const QColor color = toQColor(cx.apply(style.format.color));
        if (style.embedded) {
            const double scale = style.format.size / style.embedded->emSize;
            if (first.glyph) {
                const QPainterPath& outline = style.embedded->outline(*first.glyph);
                painter.setTransform(QTransform(scale, 0, 0, scale, first.x, line.baseline) * textToDevice);
                painter.fillPath(outline, color);
            }
            if (style.format.underline) {
                painter.setTransform(textToDevice);
                painter.fillRect(QRectF(first.x, line.baseline + style.descent / 3, first.advance,
                                        std::max(20.0, style.format.size / 20)),
                                 color);
            }
            ++i;
            continue;
        }
        if (first.text.at(0) == u'\t') {
            ++i;
            continue;
        }
        QString text = first.text;
        std::size_t j = i + 1;
        while (j < items.size() && items[j].style == first.style && items[j].text.at(0) != u'\t'
               && std::abs(items[j].x - (items[j - 1].x + items[j - 1].advance)) < SamePlace)
            text += items[j++].text;
        QFont font = style.device;
        if (style.format.letterSpacing != 0)
            font.setLetterSpacing(QFont::AbsoluteSpacing, style.format.letterSpacing);
        painter.setTransform(textToDevice);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QPointF(first.x, line.baseline), text);
        i = j;
    }
}

} // namespace

void paintEditText(QPainter& painter, const timeline::FieldState& state, const QTransform& toDevice,
                   const model::ColorTransform& cx, bool caretShown, RenderCache& cache)
{
    const model::EditText& field = *state.look;
    painter.save();
    painter.setTransform(toDevice);
    if (field.background)
        painter.fillRect(field.bounds, toQColor(cx.apply(field.backgroundColor)));
    if (field.border) {
        QPen pen(toQColor(cx.apply(field.borderColor)), 0);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(field.bounds);
    }
    // A field that sizes itself to its text never cuts it off.
    if (field.autoSize == model::FieldAutoSize::None)
        painter.setClipRect(field.bounds, Qt::IntersectClip);

    const bool composing = state.caret && !state.preedit.isEmpty();
    const FieldLayout composed
        = composing ? layoutField(field, state.shownContent(), cache.deviceFamilies()) : FieldLayout{};
    const FieldLayout& layout = composing ? composed : cache.fieldLayout(state);
    const double scrollY = scrollOffset(layout, state.scroll);
    const QTransform scrolled = QTransform::fromTranslate(-state.hscroll, -scrollY) * toDevice;
    if (state.caret) {
        // While composing, the caret stands where the input method puts it.
        const bool composing = !state.preedit.isEmpty();
        const int shown = state.shownCaret();
        const timeline::FieldCaret caret = composing ? timeline::FieldCaret{shown, shown} : *state.caret;
        paintCaret(painter, layout, caret, field.editable() && caretShown, scrolled, cx);
    }
    for (const FieldLine& line : layout.lines) {
        if (line.bullet)
            paintItems(painter, layout, line, {*line.bullet}, scrolled, cx);
        paintItems(painter, layout, line, line.items, scrolled, cx);
    }
    painter.restore();
}

} // namespace engine::render
