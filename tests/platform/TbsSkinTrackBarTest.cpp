// The seek bar driven through its window, the way real input arrives, so that
// Qt's implicit mouse grab is part of what is tested.
#include "TbsSkinTrackBar.h"

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Fixture: a 400×100 host with the bar as a 400×20 strip along its bottom edge (window y 80 to
// 99), range 0 to 100 at value 50. The three signal handlers append one line per down, move or up
// to log, taken at the moment the bar emits.
class TrackBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_unique<QWidget>();
        host->resize(400, 100);
        // The host is the bar's Qt parent and deletes it, so the raw pointer lives only as long as
        // host.
        bar = new TbsSkinTrackBar(host.get());
        bar->setGeometry(0, 80, 400, 20);
        bar->setMinValue(0);
        bar->setMaxValue(100);
        bar->setValue(50);
        host->show();
        // ASSERT inside SetUp ends the test early if the window never appears, because no QTest
        // event could reach it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        // windowHandle() is non-null only after show(). Every event below goes through this
        // QWindow, so Qt routes it and grabs the mouse as it does for real input.
        window = host->windowHandle();

        QObject::connect(bar, &TbsSkinTrackBar::OnMouseDown, [this](Qt::MouseButton b, Qt::KeyboardModifiers, QPoint) {
            // Value and drag state are read inside the handler, so the log shows whether the bar
            // emits before or after it updates them.
            log.push_back("down " + buttonName(b) + " v=" + std::to_string(bar->value()) + dragState());
        });
        QObject::connect(bar, &TbsSkinTrackBar::OnMouseMove, [this](Qt::MouseButtons, Qt::KeyboardModifiers, QPoint) {
            log.push_back("move v=" + std::to_string(bar->value()) + dragState());
        });
        QObject::connect(bar, &TbsSkinTrackBar::OnMouseUp, [this](Qt::MouseButton b, Qt::KeyboardModifiers, QPoint) {
            log.push_back("up " + buttonName(b) + " v=" + std::to_string(bar->value()) + dragState());
        });
    }

    static std::string buttonName(Qt::MouseButton b)
    {
        switch (b) {
        case Qt::LeftButton: return "L";
        case Qt::RightButton: return "R";
        case Qt::MiddleButton: return "M";
        default: return "?";
        }
    }
    std::string dragState() const { return bar->isDragging() ? " drag" : ""; }

    // Bar coordinates to window coordinates.
    QPoint at(QPoint barPos) const { return bar->mapTo(host.get(), barPos); }
    // Thumb centre in window coordinates, which is what press, release and moveTo take.
    QPoint thumbCentre() const { return at(bar->thumbRect().center()); }

    void press(QPoint p, Qt::MouseButton b = Qt::LeftButton) { QTest::mousePress(window, b, {}, p); }
    void release(QPoint p, Qt::MouseButton b = Qt::LeftButton) { QTest::mouseRelease(window, b, {}, p); }
    void moveTo(QPoint p) { QTest::mouseMove(window, p); }
    // Puts the pointer somewhere first, so that the move QTest makes before a
    // press does not show up in the log.
    void hoverTo(QPoint p)
    {
        moveTo(p);
        log.clear();
    }

    std::unique_ptr<QWidget> host;
    TbsSkinTrackBar* bar = nullptr;
    QWindow* window = nullptr;
    std::vector<std::string> log;
};

// One press, one 40 px move and one release give exactly three log lines. The line contents pin
// down when each signal fires relative to the value change and the drag flag.
TEST_F(TrackBarTest, PressMoveReleaseAreReportedAroundTheThumbDrag)
{
    const QPoint start = thumbCentre();
    hoverTo(start);
    press(start);
    moveTo(start + QPoint(40, 0));
    release(start + QPoint(40, 0));

    ASSERT_EQ(log.size(), 3u);
    // The press comes before the drag starts; in the move the value is already
    // the new one; the release still sees the drag.
    EXPECT_EQ(log[0], "down L v=50");
    // rfind(prefix, 0) == 0 is a starts-with test.
    EXPECT_EQ(log[1].rfind("move v=", 0), 0u);
    // The move line must not carry the old value, so the value changes before OnMouseMove is
    // emitted.
    EXPECT_NE(log[1], "move v=50 drag");
    EXPECT_NE(log[1].find(" drag"), std::string::npos);
    EXPECT_EQ(log[2].rfind("up L", 0), 0u);
    EXPECT_NE(log[2].find(" drag"), std::string::npos);
    EXPECT_FALSE(bar->isDragging());
    // 40 px along a 400 px bar of range 100 is roughly 10 units up from 50. The bounds are loose
    // enough not to fix the exact pixel-to-value scale.
    EXPECT_GT(bar->value(), 55);
    EXPECT_LT(bar->value(), 65);
}

TEST_F(TrackBarTest, ThumbFollowsThePointerWithTheGrabOffsetKept)
{
    // Grabbing the thumb off centre must not make it jump.
    const QRect thumb = bar->thumbRect();
    // The grab is one pixel inside the thumb's left edge. If the bar re-centred the thumb on the
    // pointer, the value would drop below 50 here.
    const QPoint grab = at(QPoint(thumb.left() + 1, thumb.center().y()));
    press(grab);
    // Moving out and back puts a move event exactly on the press point, where the value must still
    // be 50.
    moveTo(grab + QPoint(1, 0));
    moveTo(grab);
    EXPECT_EQ(bar->value(), 50);
    release(grab);
}

TEST_F(TrackBarTest, DraggingPastEitherEndStopsAtMinAndMax)
{
    // A range of 240 gives more values than the bar has pixels. Even so, the end pixels must reach
    // both limits exactly.
    bar->setMaxValue(240);
    const QPoint start = thumbCentre();
    press(start);
    moveTo(QPoint(399, start.y()));
    EXPECT_EQ(bar->value(), 240);
    // x=1000 and x=-500 lie outside the window. These moves still reach the bar only through the
    // implicit grab taken at the press.
    moveTo(QPoint(1000, start.y()));
    EXPECT_EQ(bar->value(), 240);
    moveTo(QPoint(0, start.y()));
    EXPECT_EQ(bar->value(), 0);
    moveTo(QPoint(-500, start.y()));
    EXPECT_EQ(bar->value(), 0);
    release(QPoint(-500, start.y()));
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(TrackBarTest, PressOnTheTrackAwayFromTheThumbNeitherJumpsNorDrags)
{
    // Bar x=350 is far right of the thumb, which sits at the centre for value 50.
    const QPoint track = at(QPoint(350, 10));
    hoverTo(track);
    press(track);
    EXPECT_EQ(bar->value(), 50);
    EXPECT_FALSE(bar->isDragging());
    moveTo(at(QPoint(300, 10)));
    moveTo(at(QPoint(20, 10)));
    release(at(QPoint(20, 10)));
    EXPECT_EQ(bar->value(), 50);
    // No " drag" suffix appears on any line, and the value stays 50 through moves that pass over
    // the thumb's position.
    const std::vector<std::string> expected{"down L v=50", "move v=50", "move v=50", "up L v=50"};
    EXPECT_EQ(log, expected);
}

TEST_F(TrackBarTest, JumpWhenClickMovesTheThumbUnderThePointerAndDrags)
{
    bar->setJumpWhenClick(true);
    // Three pixels from the right end is close enough that the jump lands on the maximum, 100. The
    // same press then starts a drag, so the move to x=0 reaches 0.
    press(at(QPoint(bar->width() - 3, 10)));
    EXPECT_EQ(bar->value(), 100);
    EXPECT_TRUE(bar->isDragging());
    moveTo(at(QPoint(0, 10)));
    EXPECT_EQ(bar->value(), 0);
    release(at(QPoint(0, 10)));
}

TEST_F(TrackBarTest, MovesWithoutAButtonAreReportedAndChangeNothing)
{
    // No button is held and no press preceded these moves, yet each one is logged and the value
    // stays 50.
    moveTo(at(QPoint(100, 10)));
    moveTo(at(QPoint(300, 10)));
    const std::vector<std::string> expected{"move v=50", "move v=50"};
    EXPECT_EQ(log, expected);
}

TEST_F(TrackBarTest, WithoutMouseSupportThePressIsReportedButNoDragStarts)
{
    // The signals still fire, but the 60 px drag must leave the value at 50.
    bar->setMouseSupport(false);
    const QPoint start = thumbCentre();
    hoverTo(start);
    press(start);
    moveTo(start + QPoint(60, 0));
    release(start + QPoint(60, 0));
    EXPECT_EQ(bar->value(), 50);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "down L v=50");
    EXPECT_EQ(log[2], "up L v=50");
}

// onThumb picks a press on the thumb or at bar x=380 on the track. releaseOnBar picks a release on
// the bar or up on the host.
struct ButtonCase {
    Qt::MouseButton button;
    bool onThumb;
    bool releaseOnBar;
};

class TrackBarButtonTest : public TrackBarTest, public ::testing::WithParamInterface<ButtonCase> {};

// Every button holds the mouse until its own release, so a release far away
// from the bar is still reported and ends the drag.
TEST_P(TrackBarButtonTest, EveryReleaseIsReportedAndEndsTheDrag)
{
    const ButtonCase c = GetParam();
    const QPoint start = c.onThumb ? thumbCentre() : at(QPoint(380, 10));
    hoverTo(start);
    press(start, c.button);
    EXPECT_EQ(bar->isDragging(), c.onThumb);

    // The bar starts at window y=80, so window point (20, 5) is on the host, well outside the bar.
    const QPoint end = c.releaseOnBar ? at(QPoint(20, 10)) : QPoint(20, 5);  // y=5 is on the host
    // When the release is off the bar, the pointer first travels along the press height. This way
    // the thumb moves left while the pointer is still level with the bar, before it leaves upward.
    const QPoint dragTo = c.releaseOnBar ? end : QPoint(end.x(), start.y());
    moveTo(dragTo);
    if (c.onThumb)
        EXPECT_LT(bar->value(), 50);
    else
        EXPECT_EQ(bar->value(), 50);
    // In the on-bar cases this move repeats the previous point. In the off-bar cases it carries
    // the pointer up onto the host.
    moveTo(end);
    release(end, c.button);

    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().rfind("down " + buttonName(c.button), 0), 0u);
    // The streamed log line is printed only on failure, to show which event ended the log.
    EXPECT_EQ(log.back().rfind("up " + buttonName(c.button), 0), 0u) << log.back();
    EXPECT_FALSE(bar->isDragging());

    // After the release the thumb no longer follows the pointer.
    const int settled = bar->value();
    // Bar x=390 is near the right end. A drag still running would push the value well above where
    // it settled.
    moveTo(at(QPoint(390, 10)));
    EXPECT_EQ(bar->value(), settled);
}

// Eight combinations. The lambda builds names such as "RightOnTrackReleasedOff", because gtest
// needs parameter names that are valid identifiers.
INSTANTIATE_TEST_SUITE_P(Buttons, TrackBarButtonTest,
    ::testing::Values(ButtonCase{Qt::LeftButton, true, true}, ButtonCase{Qt::LeftButton, true, false},
                      ButtonCase{Qt::RightButton, true, true}, ButtonCase{Qt::RightButton, true, false},
                      ButtonCase{Qt::MiddleButton, true, true}, ButtonCase{Qt::MiddleButton, true, false},
                      ButtonCase{Qt::RightButton, false, false}, ButtonCase{Qt::MiddleButton, false, true}),
    [](const ::testing::TestParamInfo<ButtonCase>& info) {
        const ButtonCase& c = info.param;
        const char* button = c.button == Qt::LeftButton ? "Left" : c.button == Qt::RightButton ? "Right" : "Middle";
        return std::string(button) + (c.onThumb ? "OnThumb" : "OnTrack") + (c.releaseOnBar ? "ReleasedOnBar" : "ReleasedOff");
    });

TEST_F(TrackBarTest, ValueIsClampedAndUnchangedValuesAreNoOps)
{
    // With value 50: setValue(50) emits nothing. 1000 clamps to 100 and emits once; -5 clamps to 0
    // and emits a second time. -6 also clamps to 0, is a no-op, and leaves the count at 2.
    QSignalSpy changed(bar, &TbsSkinTrackBar::valueChanged);
    bar->setValue(50);
    EXPECT_EQ(changed.count(), 0);
    bar->setValue(1000);
    EXPECT_EQ(bar->value(), 100);
    bar->setValue(-5);
    EXPECT_EQ(bar->value(), 0);
    bar->setValue(-6);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(TrackBarTest, RangeChangesPullTheValueIntoRange)
{
    // Lowering the maximum to 30 pulls the value from 50 down to 30.
    bar->setMaxValue(30);
    EXPECT_EQ(bar->value(), 30);
    bar->setMaxValue(200);
    EXPECT_EQ(bar->value(), 30);  // raising the maximum never pushes the value up
    bar->setMinValue(40);
    EXPECT_EQ(bar->value(), 40);
    bar->setMaxValue(10);  // a maximum below the minimum drags the minimum along
    EXPECT_EQ(bar->minValue(), 10);
    EXPECT_EQ(bar->value(), 10);
    // With minimum and maximum both 0, the range holds a single value, so setValue(7) clamps to 0.
    bar->setMaxValue(0);
    bar->setMinValue(0);
    bar->setValue(7);
    EXPECT_EQ(bar->value(), 0);
}

// At each end the thumb must reach within two pixels of the bar edge. QRect::right() is left +
// width - 1, so the right edge may be no further out than width() - 1.
TEST_F(TrackBarTest, TheThumbSitsAtBothEndsOfTheBar)
{
    bar->setValue(0);
    EXPECT_LE(bar->thumbRect().left(), 2);
    bar->setValue(100);
    EXPECT_GE(bar->thumbRect().right(), bar->width() - 3);
    EXPECT_LE(bar->thumbRect().right(), bar->width() - 1);
}

TEST_F(TrackBarTest, TakesNoFocusAndIgnoresKeysAndTheWheel)
{
    // With NoFocus the bar never takes keyboard focus, even after a click on the thumb.
    EXPECT_EQ(bar->focusPolicy(), Qt::NoFocus);
    press(thumbCentre());
    release(thumbCentre());
    EXPECT_FALSE(bar->hasFocus());
    // Clears the press and release lines, so the final check sees only what keys and wheel
    // produced.
    log.clear();

    QTest::keyClick(bar, Qt::Key_Right);
    QTest::keyClick(bar, Qt::Key_End);
    EXPECT_EQ(bar->value(), 50);

    const QPointF local = bar->rect().center();
    // An angle delta of (0, -120) is one notch downward, with no pixel delta and no inversion.
    QWheelEvent wheel(local, bar->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent hands the wheel event straight to the bar. An unaccepted event is what lets Qt
    // pass it on to the parent.
    QCoreApplication::sendEvent(bar, &wheel);
    EXPECT_FALSE(wheel.isAccepted());
    EXPECT_EQ(bar->value(), 50);
    EXPECT_TRUE(log.empty());
}

TEST_F(TrackBarTest, VerticalBarRunsFromTopToBottom)
{
    bar->setVertical(true);
    // The bar is now 20 wide and 100 tall at the window's top-left. Value 0 must place the thumb
    // at the top, above the thumb for 100.
    bar->setGeometry(0, 0, 20, 100);
    bar->setValue(0);
    const QRect top = bar->thumbRect();
    bar->setValue(100);
    EXPECT_GT(bar->thumbRect().top(), top.bottom());
    press(thumbCentre());
    // Bar y=-50 is above the window. The grab still delivers the move, and the value clamps to the
    // minimum.
    moveTo(at(QPoint(10, -50)));
    EXPECT_EQ(bar->value(), 0);
    release(at(QPoint(10, -50)));
}

TEST_F(TrackBarTest, ZeroHeightBarPaintsWithoutTrouble)
{
    // A zero-height bar must paint without failing. grab() then yields either a null pixmap or one
    // with no height.
    bar->resize(400, 0);
    const QPixmap shot = bar->grab();
    EXPECT_TRUE(shot.isNull() || shot.height() == 0);
    bar->resize(400, 23);
    const QImage image = bar->grab().toImage();
    ASSERT_EQ(image.size(), QSize(400, 23));
    // The thumb is drawn: its face is lighter than the groove beside it.
    const QRect thumb = bar->thumbRect();
    // Bar and image coordinates coincide. The face sample is two pixels left of the thumb's
    // centre; the groove sample is 20 px right of the thumb at mid-height.
    const QColor face = image.pixelColor(thumb.center() + QPoint(-2, 0));
    const QColor groove = image.pixelColor(QPoint(thumb.right() + 20, image.height() / 2));
    // Lightness runs 0 to 255, so a gap above 60 means a clearly lighter thumb face.
    EXPECT_GT(face.lightness(), groove.lightness() + 60);
}

} // namespace
