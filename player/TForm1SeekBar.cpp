// Placeholder bodies of the seek-bar handlers, so that the window links
// before they land; TForm1SeekBar.cpp with the real handlers replaces this.
#include "TForm1.h"

void TForm1::TrackBar1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {}
void TForm1::TrackBar1MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, QPoint) {}
void TForm1::TrackBar1MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {}
void TForm1::Timer1Timer() {}
