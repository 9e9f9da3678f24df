/*
 * Fills each glyph outline of static text with its run's colour after the colour transform,
 * setting one painter transform per glyph.
 */
#include "TextPainter.h"

#include "FillBrush.h"

#include <QPainter>

namespace engine::render {

void paintText(QPainter& painter, const model::Text& text, const QTransform& toDevice,
               const model::ColorTransform& cx)
{
    const QTransform textToDevice = text.matrix * toDevice;
    for (const model::TextRun& run : text.runs) {
        // Skipping a run with no font, or with an EM size of zero or less, also keeps the scale
        // below from dividing by zero.
        if (!run.font || run.font->emSize <= 0)
            continue;
        const QColor color = toQColor(cx.apply(run.color));
        // A run that the colour transform makes fully transparent draws nothing.
        if (color.alpha() == 0)
            continue;
        // Example: a run height of 240 over an EM size of 1024 scales each outline by about 0.234.
        const double scale = run.height / run.font->emSize;
        for (const model::PlacedGlyph& placed : run.glyphs) {
            // A glyph index past the end of the font's glyph table is skipped.
            if (placed.index >= run.font->glyphs.size())
                continue;
            const QPainterPath& outline = run.font->outline(placed.index);
            if (outline.isEmpty())
                continue;
            painter.setTransform(QTransform(scale, 0, 0, scale, placed.x, run.y) * textToDevice);
            painter.fillPath(outline, color);
        }
    }
}

} // namespace engine::render
