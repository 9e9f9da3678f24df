// The seek-bar handlers against the real bar, driven through the window so
// that Qt's mouse grab takes part, with a recording engine behind the control.
#include "PlayerWindowFixture.h"

#include <QTimer>
#include <QWindow>

#include <string>

using florvane::test::PlayerWindowFixture;

namespace {

// Adds window-coordinate helpers for the form's TrackBar1 and the movie area, plus a press that
// clears the recording first. Calls recorded after a press therefore start with what that press
// triggered.
class SeekBarHandlers : public PlayerWindowFixture {
protected:
    QWindow* window() const { return form->windowHandle(); }
    QPoint onBar(QPoint p) const { return form->TrackBar1->mapTo(form.get(), p); }
    QPoint thumb() const { return onBar(form->TrackBar1->thumbRect().center()); }
    // A point 40 px beyond either end at mid-height, so a drag runs past the end and the frame is
    // clamped.
    QPoint barEnd(bool right) const
    {
        const int y = form->TrackBar1->height() / 2;
        return onBar(QPoint(right ? form->TrackBar1->width() + 40 : -40, y));
    }
    // Off the bar, in the movie's area.
    QPoint offBar() const { return form->ShockwaveFlash1->mapTo(form.get(), QPoint(30, 30)); }

    void press(QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        // QTest moves the pointer before a press anyway. Moving first and then clearing keeps any
        // calls from that move out of the recording.
        QTest::mouseMove(window(), p);
        record->calls.clear();
        QTest::mousePress(window(), b, {}, p);
    }
    void moveTo(QPoint p) { QTest::mouseMove(window(), p); }
    void release(QPoint p, Qt::MouseButton b = Qt::LeftButton) { QTest::mouseRelease(window(), b, {}, p); }

    // Keeps only entries such as "goto 240".
    QStringList gotos() const { return record->calls.filter(QStringLiteral("goto")); }
};

// 240 frames become the maximum. Value 50 already lies within 0 to 240, so start leaves it alone.
// The timer runs every 1000 ms.
TEST_F(SeekBarHandlers, StartSetsTheRangeToTheFrameCountAndStartsTheTimer)
{
    record->frames = 240;
    start(true);
    EXPECT_EQ(form->TrackBar1->maxValue(), 240);
    EXPECT_EQ(form->TrackBar1->value(), 50);
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(form->Timer1->interval(), 1000);
}

TEST_F(SeekBarHandlers, FewerThanFiftyFramesPullTheValueDownAtStart)
{
    // With 30 frames the maximum drops below the value 50, so the value is pulled down to 30.
    record->frames = 30;
    start(true);
    EXPECT_EQ(form->TrackBar1->maxValue(), 30);
    EXPECT_EQ(form->TrackBar1->value(), 30);
}

TEST_F(SeekBarHandlers, PressAndReleaseOnTheThumbStopsAndPlaysOnWithAFreshInterval)
{
    record->frames = 240;
    start(true);
    // After 300 ms, less than 900 ms should remain. More than 900 ms after the release therefore
    // shows the timer was restarted, not resumed.
    QTest::qWait(300);  // let part of the interval pass
    ASSERT_LT(form->Timer1->remainingTime(), 900);

    // What holds right after the press, seen from a later listener.
    bool timerDuringPress = true;
    // -1 shows the listener never ran.
    int draggingDuringPress = -1;
    // Qt calls slots in connection order. This lambda, connected after the form set up its own
    // handler, sees the state that handler left.
    QObject::connect(form->TrackBar1, &TbsSkinTrackBar::OnMouseDown, form.get(), [&] {
        timerDuringPress = form->Timer1->isActive();
        draggingDuringPress = SeekDragging;
    });
    const QPoint p = thumb();
    press(p);
    EXPECT_FALSE(timerDuringPress);
    EXPECT_EQ(draggingDuringPress, 1);
    release(p);

    // The recording was cleared at the press, so these three calls come from the press and the
    // release alone.
    EXPECT_EQ(record->calls, QStringList({"stop", "stopPlay", "play"}));
    EXPECT_EQ(SeekDragging, 0);
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_GT(form->Timer1->remainingTime(), 900);
}

TEST_F(SeekBarHandlers, DraggingTheThumbToEitherEndSetsThoseFrames)
{
    record->frames = 240;
    start(true);
    press(thumb());
    moveTo(barEnd(true));
    // The drag past the right end clamps to the frame count, 240; past the left end it clamps to
    // 0.
    EXPECT_EQ(gotos().last(), QStringLiteral("goto 240"));
    moveTo(barEnd(false));
    EXPECT_EQ(gotos().last(), QStringLiteral("goto 0"));
    release(barEnd(false));
    EXPECT_EQ(record->calls.last(), QStringLiteral("play"));
    // Two gotos come from the two moves. The release adds "play" only.
    EXPECT_EQ(gotos().size(), 2);  // the release sets no frame
    EXPECT_EQ(form->TrackBar1->value(), 0);
}

TEST_F(SeekBarHandlers, EveryMoveDuringASeekSetsTheFrameEvenWhenUnchanged)
{
    record->frames = 240;
    start(true);
    const QPoint p = thumb();
    press(p);
    // A 1 px vertical move does not change the value, yet it still sends a goto, as does the move
    // back: two "goto 50".
    moveTo(p + QPoint(0, 1));
    moveTo(p);
    release(p);
    EXPECT_EQ(gotos(), QStringList({"goto 50", "goto 50"}));
}

TEST_F(SeekBarHandlers, PressOnTheTrackAwayFromTheThumbSendsTheStaleValueOnEveryMove)
{
    record->frames = 240;
    start(true);
    record->current = 20;
    // The tick copies frame 20 into the bar. The engine then reports 35, but the bar is not
    // updated.
    form->Timer1Timer();  // the last tick showed frame 20
    record->current = 35;  // the movie went on since
    const QPoint track = onBar(QPoint(form->TrackBar1->width() - 30, form->TrackBar1->height() / 2));
    // A track press near the right end neither moves the thumb nor drags it. Each move then sends
    // the bar's value, 20, not the movie's 35.
    press(track);
    moveTo(track - QPoint(100, 0));
    moveTo(track - QPoint(200, 0));
    release(track - QPoint(200, 0));
    EXPECT_EQ(gotos(), QStringList({"goto 20", "goto 20"}));
    EXPECT_EQ(form->TrackBar1->value(), 20);
}

struct ReleaseCase {
    Qt::MouseButton button;
    bool onThumb;
    bool releaseOnBar;
};

class SeekBarButtons : public SeekBarHandlers, public ::testing::WithParamInterface<ReleaseCase> {};

// The bar reports every button's release, even off the bar, so playback
// always resumes and no seek is left pending.
TEST_P(SeekBarButtons, EveryReleaseResumesPlayback)
{
    const ReleaseCase c = GetParam();
    record->frames = 240;
    start(true);
    // Bar x=10 is the far left of the track, away from the thumb at 50 of 240.
    const QPoint from = c.onThumb ? thumb() : onBar(QPoint(10, form->TrackBar1->height() / 2));
    press(from, c.button);
    // SeekDragging is set for a track press too, even though the bar itself starts no drag there.
    EXPECT_EQ(SeekDragging, 1);
    EXPECT_FALSE(form->Timer1->isActive());
    // The on-bar release lands a quarter across the bar, at y=5 inside it. The off-bar release
    // lands in the movie area.
    const QPoint to = c.releaseOnBar ? onBar(QPoint(form->TrackBar1->width() / 4, 5)) : offBar();
    moveTo(to);
    release(to, c.button);

    EXPECT_EQ(record->calls.first(), QStringLiteral("stop"));
    EXPECT_EQ(record->calls.last(), QStringLiteral("play"));
    EXPECT_EQ(SeekDragging, 0);
    EXPECT_TRUE(form->Timer1->isActive());
    if (c.onThumb) {
        // Both release points lie away from the press, so a thumb that followed the pointer cannot
        // still read 50.
        EXPECT_NE(form->TrackBar1->value(), 50);  // the thumb followed the pointer
    }

    // Afterwards moves over the bar set no frame.
    record->calls.clear();
    // With the seek finished, a move over the bar must send no goto.
    moveTo(onBar(QPoint(40, 5)));
    EXPECT_TRUE(record->calls.isEmpty());
}

// Seven cases. Names are built as in the bar's own button test.
INSTANTIATE_TEST_SUITE_P(Buttons, SeekBarButtons,
    ::testing::Values(ReleaseCase{Qt::LeftButton, true, false}, ReleaseCase{Qt::RightButton, true, true},
                      ReleaseCase{Qt::RightButton, true, false}, ReleaseCase{Qt::MiddleButton, true, true},
                      ReleaseCase{Qt::MiddleButton, true, false}, ReleaseCase{Qt::RightButton, false, false},
                      ReleaseCase{Qt::MiddleButton, false, false}),
    [](const ::testing::TestParamInfo<ReleaseCase>& info) {
        const ReleaseCase& c = info.param;
        const char* b = c.button == Qt::LeftButton ? "Left" : c.button == Qt::RightButton ? "Right" : "Middle";
        return std::string(b) + (c.onThumb ? "OnThumb" : "OnTrack") + (c.releaseOnBar ? "ReleasedOnBar" : "ReleasedOff");
    });

TEST_F(SeekBarHandlers, WithTheOptionOffOnlySeekDraggingChanges)
{
    record->frames = 240;
    // Settings with the seek bar off are assigned directly, without start(). The frame count is
    // then never asked for, the bar keeps its height of 20, and the maximum stays 100.
    fields[florvane::player::SettingsRecord::SeekBarEnabledField] = "0";
    florvane::player::SettingsRecord::instance().assign(fields);
    form->LoadAndPlayMovie();
    EXPECT_FALSE(record->calls.contains(QStringLiteral("totalFrames")));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(form->TrackBar1->height(), 20);
    EXPECT_EQ(form->TrackBar1->maxValue(), 100);

    const QPoint p = thumb();
    press(p);
    EXPECT_EQ(SeekDragging, 1);
    moveTo(p + QPoint(60, 0));
    EXPECT_NE(form->TrackBar1->value(), 50);  // the thumb still drags
    release(p + QPoint(60, 0));
    EXPECT_EQ(SeekDragging, 0);
    EXPECT_TRUE(record->calls.isEmpty());
    // The release records no engine call, and the timer was never started.
    EXPECT_FALSE(form->Timer1->isActive());

    // A tick with the option off also touches no engine call.
    form->Timer1Timer();
    EXPECT_TRUE(record->calls.isEmpty());
}

TEST_F(SeekBarHandlers, TickCopiesTheCurrentFrameClampedToTheRange)
{
    record->frames = 240;
    start(true);
    record->current = 123;
    form->Timer1Timer();
    EXPECT_EQ(form->TrackBar1->value(), 123);
    // Frame 500 lies beyond the 240 frames, so the bar clamps it to 240. Each tick records a
    // single currentFrame call.
    record->current = 500;
    form->Timer1Timer();
    EXPECT_EQ(form->TrackBar1->value(), 240);
    EXPECT_EQ(record->calls, QStringList({"currentFrame", "currentFrame"}));
}

TEST_F(SeekBarHandlers, TheRunningTimerMovesTheThumb)
{
    record->frames = 240;
    start(true);
    form->Timer1->setInterval(20);  // the tick itself, not its period, is under test
    record->current = 77;
    // qWaitFor runs the event loop for up to 2 s until a real tick has copied frame 77.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->TrackBar1->value() == 77; }, 2000))
        << "thumb at frame 77, at " << form->TrackBar1->value();
}

TEST_F(SeekBarHandlers, AFailingStopLeavesTheTimerOffAndNoSeekPending)
{
    record->frames = 240;
    start(true);
    record->failOn = QStringLiteral("stop");
    // Calls the handler directly with no mouse event. A throwing stop must still leave the timer
    // off and SeekDragging at 0.
    EXPECT_ANY_THROW(form->TrackBar1MouseDown(Qt::LeftButton, {}, {}));
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(SeekDragging, 0);
    record->failOn.clear();
    // The next release restarts the timer once stop no longer fails.
    form->TrackBar1MouseUp(Qt::LeftButton, {}, {});
    EXPECT_TRUE(form->Timer1->isActive());
}

TEST_F(SeekBarHandlers, AFailingPlayLeavesTheTimerOffUntilTheNextRelease)
{
    record->frames = 240;
    start(true);
    form->TrackBar1MouseDown(Qt::LeftButton, {}, {});
    record->failOn = QStringLiteral("play");
    // SeekDragging is cleared even though play throws. The timer stays off until a later release
    // succeeds.
    EXPECT_ANY_THROW(form->TrackBar1MouseUp(Qt::LeftButton, {}, {}));
    EXPECT_EQ(SeekDragging, 0);
    EXPECT_FALSE(form->Timer1->isActive());
}

} // namespace
