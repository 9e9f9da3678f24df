// The caption of the program the overlay's end-to-end test starts: the same
// player, linked with this in place of the build setting's caption.
#include "OverlayCaption.h"

QString OverlayCaptionText()
{
    return QStringLiteral("Florvane 测试 caption");
}
