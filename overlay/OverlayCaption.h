#pragma once

#include <QString>

// The caption stamped over every movie, empty for none. Fixed when the
// program is built (FLORVANE_OVERLAY_CAPTION); it lives in a library of its
// own, florvane_caption, so that a test program can link another caption.
QString OverlayCaptionText();
