/*
 * Answers the timeline's questions about a field by laying it out again on each call, with the
 * device-font cache shared across calls, and reading the layout. Incoming points get the
 * horizontal scroll and the top line's scroll offset added to reach unscrolled layout twips, and
 * the caret box has them subtracted on the way back. Only the caret box is laid out from
 * shownContent(); the other answers use the field's content.
 */
#include "FieldMeasurer.h"

#include "FieldLayout.h"

namespace engine::render {

timeline::FieldMeasure FieldMeasurer::measure(const model::EditText& look, const model::FieldText& content) const
{
    const FieldLayout layout = layoutField(look, content, m_families);
    timeline::FieldMeasure out;
    const QSizeF extent = textExtent(layout);
    out.textWidth = extent.width();
    out.textHeight = extent.height();
    out.contentWidth = contentWidth(layout);
    for (const FieldLine& line : layout.lines)
        out.lines.push_back({line.begin, line.end, line.top, line.baseline, line.bottom, line.width});
    if (out.lines.empty())
        out.lines.push_back({});
    return out;
}

int FieldMeasurer::indexAt(const timeline::FieldState& field, QPointF fieldPoint) const
{
    const FieldLayout layout = layoutField(*field.look, *field.content, m_families);
    // For example, with hscroll 40 a point at x 10 is looked up at layout x 50.
    return caretIndexAt(layout, fieldPoint + QPointF(field.hscroll, scrollOffset(layout, field.scroll)));
}

int FieldMeasurer::characterAt(const timeline::FieldState& field, QPointF fieldPoint) const
{
    const FieldLayout layout = layoutField(*field.look, *field.content, m_families);
    const QPointF point = fieldPoint + QPointF(field.hscroll, scrollOffset(layout, field.scroll));
    for (const FieldLine& line : layout.lines) {
        // Lines and items are half-open, so a point in a line's leading, or past its last item,
        // hits no character and gives -1.
        if (point.y() < line.top || point.y() >= line.bottom)
            continue;
        for (const FieldItem& item : line.items) {
            if (point.x() >= item.x && point.x() < item.x + item.advance)
                return item.index;
        }
    }
    return -1;
}

QRectF FieldMeasurer::caretRect(const timeline::FieldState& field, int index) const
{
    const FieldLayout layout = layoutField(*field.look, field.shownContent(), m_families);
    return caretBox(layout, index).translated(-field.hscroll, -scrollOffset(layout, field.scroll));
}

} // namespace engine::render
