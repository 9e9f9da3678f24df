#include "TestCaption.h"

#include "OverlayCaption.h"

namespace {
QString& testCaption()
{
    static QString caption;
    return caption;
}
} // namespace

void setTestOverlayCaption(const QString& caption) { testCaption() = caption; }

QString OverlayCaptionText() { return testCaption(); }
