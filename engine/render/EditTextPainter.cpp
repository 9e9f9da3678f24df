#include "EditTextPainter.h"

#include "FieldLayout.h"
#include "FillBrush.h"

#include <QPainter>

namespace engine::render {

void paintEditText(QPainter& painter, const model::EditText& authored, const QTransform& toDevice,
                   const model::ColorTransform& cx, const std::optional<std::string>& text)
{
    std::optional<model::EditText> changed;
    if (text) {
        changed = authored;
        changed->initialText = QString::fromStdString(*text);
    }
    const model::EditText& field = changed ? *changed : authored;
    painter.save();
    painter.setTransform(toDevice);
    if (field.border) {
        painter.fillRect(field.bounds, toQColor(cx.apply({255, 255, 255, 255})));
        QPen pen(toQColor(cx.apply({0, 0, 0, 255})), 0);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(field.bounds);
    }
    // A field that sizes itself to its text never cuts it off.
    if (!field.autoSize)
        painter.setClipRect(field.bounds, Qt::IntersectClip);

    const FieldLayout layout = layoutField(field);
    for (const FieldLine& line : layout.lines) {
        std::size_t i = 0;
        while (i < line.items.size()) {
            const FieldItem& first = line.items[i];
            const FieldRunStyle& style = layout.styles[first.style];
            const QColor color = toQColor(cx.apply(style.format.color));
            if (style.embedded) {
                const double scale = style.format.size / style.embedded->emSize;
                if (first.glyph) {
                    const QPainterPath& outline = style.embedded->outline(*first.glyph);
                    painter.setTransform(QTransform(scale, 0, 0, scale, first.x, line.baseline) * toDevice);
                    painter.fillPath(outline, color);
                }
                if (style.format.underline) {
                    painter.setTransform(toDevice);
                    painter.fillRect(QRectF(first.x, line.baseline + style.descent / 3, first.advance,
                                            std::max(20.0, style.format.size / 20)),
                                     color);
                }
                ++i;
                continue;
            }
            // Device text goes out a run of one style at a time, so the font
            // shapes whole words.
            QString text;
            std::size_t j = i;
            while (j < line.items.size() && line.items[j].style == first.style)
                text += line.items[j++].text;
            painter.setTransform(toDevice);
            painter.setFont(style.device);
            painter.setPen(color);
            painter.drawText(QPointF(first.x, line.baseline), text);
            i = j;
        }
    }
    painter.restore();
}

} // namespace engine::render
