#pragma once

#include <QString>

// Tests link this in place of florvane_caption; the caption starts empty.
void setTestOverlayCaption(const QString& caption);
