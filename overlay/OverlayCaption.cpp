/*
 * Decodes the caption fixed at build time from UTF-8 once, on the first call, and returns that
 * same string from then on.
 */
#include "OverlayCaption.h"

#include "BuildSettings.h"

QString OverlayCaptionText()
{
    static const QString caption = QString::fromUtf8(florvane::build::overlayCaption);
    return caption;
}
