// Placeholder bodies of the caption-overlay steps, so that the window links
// before they land; TForm1Overlay.cpp with the real steps replaces this.
#include "TForm1.h"

void TForm1::ShowCaptionOverlay() {}
void TForm1::FormResize() {}
void TForm1::WMMove() {}
