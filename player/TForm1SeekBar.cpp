// The seek bar and Timer1. The bar reports a press before it starts dragging
// its thumb, a move after it has updated its Value, and a release before it
// ends the drag; every button's release is reported, wherever it happens, so
// a seek always ends with the movie playing again.
#include "TForm1.h"

#include "SettingsRecord.h"

#include <QTimer>

using florvane::player::SeekBarEnabled;

void TForm1::TrackBar1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)
{
    if (SeekBarEnabled()) {
        SetTimer1Enabled(false);
        ShockwaveFlash1->Stop();
        ShockwaveFlash1->StopPlay();
    }
    // Last, so that a failing Stop leaves no seek pending.
    SeekDragging = 1;
}

void TForm1::TrackBar1MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, QPoint)
{
    // Every reported move sets the frame, changed or not: the viewer sees
    // exactly the frame under the thumb.
    if (SeekDragging == 1 && SeekBarEnabled())
        ShockwaveFlash1->SetFrameNum(TrackBar1->value());
}

void TForm1::TrackBar1MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)
{
    SeekDragging = 0;
    if (SeekBarEnabled()) {
        ShockwaveFlash1->Play();
        SetTimer1Enabled(true);
    }
}

void TForm1::Timer1Timer()
{
    if (SeekBarEnabled())
        TrackBar1->setValue(ShockwaveFlash1->CurrentFrame());
}
