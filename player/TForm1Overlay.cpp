// The caption overlay follows the main window's outer top-left corner at a
// fixed offset, shown or not; it comes up once, at the end of loading.
#include "TForm1.h"

#include "OverlayCaption.h"
#include "TStaticText.h"
#include "Unit3.h"
#include "WindowOwner.h"

namespace {
constexpr int OverlayOffsetX = 50;
constexpr int OverlayOffsetY = 60;
} // namespace

void TForm1::ShowCaptionOverlay()
{
    const QString caption = OverlayCaptionText();
    if (caption.isEmpty() || !Form3)
        return;
    Form3->move(x() + OverlayOffsetX, Form3->y());
    Form3->move(Form3->x(), y() + OverlayOffsetY);
    Form3->StaticText1->setCaption(caption);
    Form3->show();
    Form3->raise();
}

void TForm1::FormResize()
{
    if (!Form3)
        return;
    // Left, then top: two moves, as the window's resize handler always did.
    Form3->move(x() + OverlayOffsetX, Form3->y());
    Form3->move(Form3->x(), y() + OverlayOffsetY);
}

void TForm1::WMMove()
{
    if (!Form3)
        return;
    // One move to the new corner; the overlay keeps its size.
    Form3->setGeometry(x() + OverlayOffsetX, y() + OverlayOffsetY, Form3->width(), Form3->height());
}

void TForm1::KeepCaptionOverlayOverFullScreen(bool fullScreen)
{
    if (!Form3)
        return;
    // Owned by the main window only while full screen; otherwise by the
    // application, so that it never follows the main window's own stacking.
    florvane::platform::setWindowOwner(Form3, fullScreen ? this : nullptr);
}
