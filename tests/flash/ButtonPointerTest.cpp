// The movie control passes the mouse to the movie's buttons through the
// stage's scaling, and shows a pointing hand over them.
#include "SwfWriter.h"
#include "TShockwaveFlash.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using florvane::test::Color;
using florvane::test::ShapeDesc;
using florvane::test::SwfWriter;

// A 200x100 stage whose first frame stops; a button over stage pixels
// 50..90 x 25..65 plays the movie when clicked.
QByteArray playButtonMovie()
{
    SwfWriter w(6, 200, 100);
    ShapeDesc square;
    square.rectangle(0, 0, 800, 800, square.addSolidFill(Color{0, 128, 0}));
    w.defineShape(1, square);
    w.definePlayButton(2, 1); // over the square

    florvane::test::Placement p;
    p.character = 2;
    p.matrix = QTransform::fromTranslate(1000, 500);
    w.place(p);
    w.doAction(florvane::test::actions::stop());
    w.showFrame();
    w.showFrame();
    w.end();
    return w.toBytes();
}

class ButtonPointer : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString path = dir.filePath(QStringLiteral("buttons.swf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(playButtonMovie());
        file.close();
        // Twice the stage's size: show-all scales the stage by 2.
        control.resize(400, 200);
        control.SetMovie(path);
        ASSERT_TRUE(control.notice().isEmpty()) << control.notice().toStdString();
        ASSERT_FALSE(control.engine().isPlaying());
    }

    void send(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
        QMouseEvent event(type, QPointF(at), control.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&control, &event);
    }

    QTemporaryDir dir;
    TShockwaveFlash control;
};

TEST_F(ButtonPointer, PointingHandOverAButtonThroughTheStageScale)
{
    // Widget 140,90 is stage 70,45: the middle of the button. Unscaled, it
    // would be stage 140,90, where there is no button.
    send(QEvent::MouseMove, {140, 90});
    EXPECT_EQ(control.cursor().shape(), Qt::PointingHandCursor);
    send(QEvent::MouseMove, {60, 40});
    EXPECT_EQ(control.cursor().shape(), Qt::ArrowCursor) << "widget 60,40 is stage 30,20, beside the button";
    send(QEvent::MouseMove, {175, 125});
    EXPECT_EQ(control.cursor().shape(), Qt::PointingHandCursor) << "stage 87,62 is inside";
}

TEST_F(ButtonPointer, LeavingTheControlDropsThePointingHand)
{
    send(QEvent::MouseMove, {140, 90});
    ASSERT_EQ(control.cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&control, &leave);
    EXPECT_EQ(control.cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(control.engine().pointerOverButton());
}

TEST_F(ButtonPointer, ClickingAPlayButtonPlaysTheMovie)
{
    send(QEvent::MouseMove, {140, 90});
    send(QEvent::MouseButtonPress, {140, 90}, Qt::LeftButton);
    EXPECT_FALSE(control.engine().isPlaying());
    send(QEvent::MouseButtonRelease, {140, 90}, Qt::LeftButton);
    EXPECT_TRUE(control.engine().isPlaying());
}

TEST_F(ButtonPointer, OtherMouseButtonsDoNotClick)
{
    send(QEvent::MouseMove, {140, 90});
    send(QEvent::MouseButtonPress, {140, 90}, Qt::RightButton);
    send(QEvent::MouseButtonRelease, {140, 90}, Qt::RightButton);
    EXPECT_FALSE(control.engine().isPlaying());
}

} // namespace
