// The caption overlay's place next to the main window: shown at the end of
// loading when there is a caption, and moved along with every move and
// resize of the main window, full screen included.
#include "PlayerWindowFixture.h"

#include "TApplicationEvents.h"
#include "TStaticText.h"

using florvane::test::PlayerWindowFixture;

namespace {

class OverlayHandlers : public PlayerWindowFixture {
protected:
    QPoint expectedCorner() const { return form->pos() + QPoint(50, 60); }

    void pressEsc()
    {
        florvane::platform::TMsg msg;
        msg.message = florvane::platform::WM_KEYDOWN;
        msg.wParam = florvane::platform::VK_ESCAPE;
        bool handled = false;
        form->ApplicationEvents1Message(msg, handled);
    }
};

TEST_F(OverlayHandlers, HandlersDoNothingBeforeTheOverlayExists)
{
    Form3 = nullptr;
    form->move(100, 100);
    form->resize(500, 400);
    form->FormResize();
    form->WMMove();
    setTestOverlayCaption(QStringLiteral("caption"));
    start(false);  // the overlay step finds no overlay either
    EXPECT_TRUE(Form3.isNull());
}

TEST_F(OverlayHandlers, ACaptionComesUpAtTheMainWindowsCornerPlusFiftySixty)
{
    createOverlay();
    setTestOverlayCaption(QStringLiteral("Licensed to R&&D"));
    start(false);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(form->pos(), QPoint(342, 10));
    EXPECT_EQ(overlay->pos(), QPoint(392, 70));
    EXPECT_EQ(overlay->size(), QSize(433, 37));
    EXPECT_EQ(overlay->StaticText1->caption(), QStringLiteral("Licensed to R&&D"));
    EXPECT_EQ(overlay->StaticText1->text(), QStringLiteral("Licensed to R&D"));
}

TEST_F(OverlayHandlers, ItIsPlacedAfterTheWindowTookItsSizeFromTheSettings)
{
    createOverlay();
    setTestOverlayCaption(QStringLiteral("caption"));
    fields[florvane::player::SettingsRecord::WindowWidthField] = "640";
    fields[florvane::player::SettingsRecord::WindowHeightField] = "480";
    start(false);
    EXPECT_EQ(form->frameGeometry().size(), QSize(640, 480));
    EXPECT_EQ(overlay->pos(), expectedCorner());
}

TEST_F(OverlayHandlers, AnEmptyCaptionIsNeverShownButStillFollows)
{
    createOverlay();
    start(false);
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_TRUE(overlay->StaticText1->caption().isEmpty());
    form->move(200, 150);
    EXPECT_EQ(overlay->pos(), QPoint(250, 210));
    EXPECT_FALSE(overlay->isVisible());
}

TEST_F(OverlayHandlers, FollowsMovesAndResizesIncludingOffScreen)
{
    createOverlay();
    setTestOverlayCaption(QStringLiteral("caption"));
    start(false);

    form->move(10, 20);
    EXPECT_EQ(overlay->pos(), QPoint(60, 80));
    form->move(-300, -100);  // partly off the screen: the overlay goes along
    EXPECT_EQ(overlay->pos(), QPoint(-250, -40));

    // A resize from the right or bottom edge keeps the corner; the overlay
    // is placed again at the same spot.
    form->move(400, 300);
    form->resize(form->width() - 100, form->height() + 50);
    EXPECT_EQ(overlay->pos(), QPoint(450, 360));
    EXPECT_EQ(overlay->size(), QSize(433, 37));
    EXPECT_TRUE(overlay->isVisible());
}

TEST_F(OverlayHandlers, StaysWithTheWindowInFullScreenAndBackAfterEsc)
{
    createOverlay();
    setTestOverlayCaption(QStringLiteral("caption"));
    start(true);
    const QPoint normal = form->pos();

    form->N6Click();
    // The borderless large view is the full-screen state, not a maximised window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->isFullScreen(); }, 5000)) << "window full screen";
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->pos() == QPoint(0, 0); }, 5000))
        << "window at the origin, at " << form->pos().x() << "," << form->pos().y();
    EXPECT_EQ(overlay->pos(), QPoint(50, 60));
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    pressEsc();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isFullScreen() && !form->isMaximized(); }, 5000))
        << "window back to normal";
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->pos() == normal; }, 5000))
        << "window back at " << normal.x() << "," << normal.y() << ", at " << form->pos().x() << ","
        << form->pos().y();
    EXPECT_EQ(overlay->pos(), normal + QPoint(50, 60));
}

TEST_F(OverlayHandlers, ABadWindowWidthKeepsTheOverlayDown)
{
    createOverlay();
    setTestOverlayCaption(QStringLiteral("caption"));
    fields[florvane::player::SettingsRecord::WindowWidthField] = "640 ";
    fields[florvane::player::SettingsRecord::WindowHeightField] = "480";
    fields[florvane::player::SettingsRecord::SeekBarEnabledField] = "1";
    florvane::player::SettingsRecord::instance().assign(fields);
    EXPECT_ANY_THROW(form->LoadAndPlayMovie());
    EXPECT_TRUE(record->calls.contains(QStringLiteral("play")));  // the movie plays all the same
    EXPECT_FALSE(overlay->isVisible());
}

} // namespace
