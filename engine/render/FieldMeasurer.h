#pragma once

#include "DeviceFont.h"
#include "timeline/FieldMetrics.h"

namespace engine::render {

// Answers the timeline's questions about laid-out fields with the layout
// drawing uses, so what scripts measure is what shows.
class FieldMeasurer final : public timeline::FieldMetrics {
public:
    timeline::FieldMeasure measure(const model::EditText& look, const model::FieldText& content) const override;
    int indexAt(const timeline::FieldState& field, QPointF fieldPoint) const override;
    int characterAt(const timeline::FieldState& field, QPointF fieldPoint) const override;
    QRectF caretRect(const timeline::FieldState& field, int index) const override;

private:
    // Scripts measure a field each time they change it.
    mutable DeviceFamilies m_families;
};

} // namespace engine::render
