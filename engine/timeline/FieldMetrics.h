#pragma once

// How a field's text lies once laid out. Laying text out takes fonts, which
// drawing owns; scripts (textWidth, scroll, autoSize) and the viewer's
// clicks ask through this seam, which the stage fills.

#include "FieldState.h"

#include <QPointF>
#include <QRectF>

#include <vector>

namespace engine::timeline {

// The inner gutter between a field's bounds and its text, twips.
constexpr double FieldGutter = 40;

struct FieldLineBox {
    int begin = 0; // UTF-16 index of the line's first character
    int end = 0;   // one past its last
    double top = 0;    // field space, twips, before scrolling
    double baseline = 0;
    double bottom = 0;
    double width = 0;
};

struct FieldMeasure {
    double textWidth = 0; // twips, without the gutter
    double textHeight = 0;
    // The widest line with its paragraph's margins and indents: what the
    // field needs inside its gutters to show it whole.
    double contentWidth = 0;
    std::vector<FieldLineBox> lines; // at least one
};

class FieldMetrics {
public:
    virtual ~FieldMetrics() = default;
    virtual FieldMeasure measure(const model::EditText& look, const model::FieldText& content) const = 0;
    // The caret index nearest to a point of the field (field twips), scrolled
    // as 'field' is.
    virtual int indexAt(const FieldState& field, QPointF fieldPoint) const = 0;
    // The character drawn under a point of the field (field twips, scrolled
    // as 'field' is), or -1 where there is none.
    virtual int characterAt(const FieldState& field, QPointF fieldPoint) const = 0;
    // Where the caret before 'index' of the shown text (the content with
    // any composition, FieldState::shownContent) stands, field twips,
    // scrolled.
    virtual QRectF caretRect(const FieldState& field, int index) const = 0;
};

} // namespace engine::timeline
